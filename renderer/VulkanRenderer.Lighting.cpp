#include "renderer/VulkanRenderer.h"

#include <algorithm>

// Lit draws: one queued pass per light, with the lighting shaders and the
// extra textures and parameters they read.
namespace Vorel {

void VulkanRenderer::set_scene_lighting_enabled(bool enabled) {
    // The resources are built with the device; a later switch would leave
    // lit draws without them.
    if (window_backend->device == VK_NULL_HANDLE)
        scene_lighting_enabled = enabled;
}

void VulkanRenderer::initialize_lighting_resources() {
    lighting.initialize(texturePool.get(), shader_pool.get());
}

void VulkanRenderer::drawLit(const glm::mat4& mvp, const std::shared_ptr<vkr::Model>& model,
                             const LitTextures& textures, const glm::vec4& a, const glm::vec4& b,
                             const glm::vec4& c, const glm::vec4& d, LightingPass pass,
                             const vk::ShaderHandle* shader) {
    if (!model)
        return;
    const VkPipeline pipeline = lit_pipeline(pass, shader);
    if (pipeline == VK_NULL_HANDLE)
        return;
    PendingDraw draw;
    draw.mvp = mvp;
    draw.model = model.get();
    draw.modelOwner = model;
    draw.texture = textures[0];
    draw.pipeline = pipeline;
    DrawParameters parameters;
    std::copy(textures.begin() + 1, textures.end(), parameters.extraTextures.begin());
    parameters.extraTexturesDefault = true;
    parameters.user0 = b;
    parameters.user1 = c;
    parameters.extraParam = a;
    parameters.timeParams = d;
    draw.parameters = draw_queue.addParameters(std::move(parameters));
    draw_queue.queue(std::move(draw));
}

VkPipeline VulkanRenderer::lit_pipeline(LightingPass pass, const vk::ShaderHandle* shader) {
    if (shader != nullptr && shader->pipeline != VK_NULL_HANDLE)
        return resolve_pipeline(*shader);
    const vk::ShaderHandle& own = lighting.shaderFor(pass);
    // Without lighting shaders (never built, or failed to load) only draws
    // that bring their own shader are lit.
    return own.vertexPath.empty() ? VK_NULL_HANDLE : resolve_pipeline(own);
}

} // namespace Vorel
