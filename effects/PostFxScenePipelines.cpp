/*
 * Builds three fixed pipelines against the scene render pass and translates the renderer's
 * pipeline handles into scene-pass ones while draws are recorded. create() loads the shader
 * modules, makes the pipelines and drops the modules again. variantOf() then compares a handle
 * with the renderer's three and sends any other through the cache to customVariant(). The handles
 * compared are those copied by create(), so it has to run again whenever the renderer's pipelines
 * change.
 */
#include "effects/PostFxScenePipelines.h"

#include "renderer/EmbeddedShaders.h"
#include "renderer/GraphicsPipelineFactory.h"
#include "renderer/ShaderAssets.h"
#include "renderer/ShaderPool.h"

#include <array>
#include <atomic>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vorel {
namespace {

struct SceneProgram {
    const char* assetPath;
    std::span<const std::uint8_t> builtin;
    VkShaderStageFlagBits stage;
};

// Made when asked for: the built-in programs' spans are set during static
// initialisation, in an order that is not known here.
std::array<SceneProgram, 3> scenePrograms() {
    // create() relies on this order: index 0 is the vertex program of all three pipelines, 1 the
    // scene's fragment program, 2 the fragment program both mask pipelines share.
    return {{
        {"/rom/shaders/draw_vertex.spv", EmbeddedShaders::draw_vertex_spv,
         VK_SHADER_STAGE_VERTEX_BIT},
        {"/rom/shaders/fragment.spv", EmbeddedShaders::fragment_spv,
         VK_SHADER_STAGE_FRAGMENT_BIT},
        {"/rom/shaders/mask_fragment.spv", EmbeddedShaders::mask_fragment_spv,
         VK_SHADER_STAGE_FRAGMENT_BIT},
    }};
}

VkShaderModule sceneModule(VkDevice device, const Assets* assets, const SceneProgram& program) {
    VkShaderModule module = VK_NULL_HANDLE;
    if (ShaderAssets::createModule(device, assets, program.assetPath, program.builtin,
                                   program.stage, module) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return module;
}

// Either message about a custom pipeline is written once per process.
std::atomic<bool> warned_custom_postfx_pipeline{false};

// Both messages share one flag, so whichever comes first silences the other. The exchange tests
// and sets in one step, so two threads cannot both write.
void warnCustomPipelineOnce(const char* message) {
    if (!warned_custom_postfx_pipeline.exchange(true))
        std::cerr << message << '\n';
}

} // namespace

PostFxScenePipelines::PostFxScenePipelines() = default;

PostFxScenePipelines::~PostFxScenePipelines() = default;

bool PostFxScenePipelines::create(const Target& target) {
    // Frees an earlier build, so a repeated create() does not leak; the GPU must have finished
    // with the old pipelines by then.
    destroy(target.device);
    renderer_ = target.renderer;
    if (target.assets)
        variantPool_ = std::make_unique<vk::ShaderPool>(*target.assets, target.device,
                                                        target.scenePass, target.layout,
                                                        target.samples);
    const auto programs = scenePrograms();
    std::array<VkShaderModule, 3> modules{};
    bool built = true;
    for (std::size_t i = 0; i < modules.size() && built; ++i) {
        modules[i] = sceneModule(target.device, target.assets, programs[i]);
        built = modules[i] != VK_NULL_HANDLE;
    }
    const PipelineTarget pipelineTarget{target.device, target.scenePass, target.layout,
                                        target.samples};
    const auto make = [&](VkShaderModule fragment, StencilUse stencil, VkPipeline& pipeline) {
        return built && GraphicsPipelineFactory::create(pipelineTarget, modules[0], fragment,
                                                        vkr::BlendMode::Premultiplied, stencil,
                                                        pipeline,
                                                        DrawMatrix::Instanced) == VK_SUCCESS;
    };
    // While this expression runs, built still holds the loop's result, so a missing module makes
    // the first call return false before any pipeline is attempted. The chain then stops at the
    // first failure.
    built = make(modules[1], StencilUse::TestOnly, scene_) &&
            make(modules[2], StencilUse::Increment, maskPush_) &&
            make(modules[2], StencilUse::Decrement, maskPop_);
    // Vulkan needs a module only while pipelines are made from it, so they go on success and
    // failure alike.
    for (VkShaderModule module : modules) {
        if (module)
            vkDestroyShaderModule(target.device, module, nullptr);
    }
    if (!built)
        destroy(target.device);
    return built;
}

void PostFxScenePipelines::destroy(VkDevice device) {
    if (!device)
        return;
    if (variantPool_) {
        variantPool_->cleanup();
        variantPool_.reset();
    }
    // The cache owns none of its handles. Clearing it keeps a later renderer pipeline that happens
    // to reuse an old handle value from being given a destroyed variant.
    variantCache_.clear();
    for (VkPipeline* pipeline : {&scene_, &maskPush_, &maskPop_}) {
        if (*pipeline)
            vkDestroyPipeline(device, *pipeline, nullptr);
        *pipeline = VK_NULL_HANDLE;
    }
}

VkPipeline PostFxScenePipelines::variantOf(VkPipeline pipeline) {
    if (pipeline == renderer_.main)
        return scene_;
    if (pipeline == renderer_.maskIncrement)
        return maskPush_;
    if (pipeline == renderer_.maskDecrement)
        return maskPop_;
    const auto cached = variantCache_.find(pipeline);
    if (cached != variantCache_.end())
        return cached->second;
    // A failure is kept too: it is not tried again every frame.
    const VkPipeline variant = customVariant(pipeline);
    variantCache_.emplace(pipeline, variant);
    return variant;
}

// Asks the renderer's pool for the shader paths and blend mode behind the handle, then loads the
// same combination from variantPool_, which was set up with the scene pass. Without either pool it
// falls back to scene_ silently.
VkPipeline PostFxScenePipelines::customVariant(VkPipeline custom) {
    if (!renderer_.pool || !variantPool_)
        return scene_;
    std::string vertexPath;
    std::string fragmentPath;
    vkr::BlendMode blendMode = vkr::BlendMode::Premultiplied;
    if (!renderer_.pool->getInfoForPipeline(custom, vertexPath, fragmentPath, blendMode)) {
        warnCustomPipelineOnce("[postfx] Could not resolve shader paths for custom pipeline in "
                               "postfx scene pass; using default pipeline");
        return scene_;
    }
    try {
        return variantPool_->load(vertexPath, fragmentPath, blendMode).pipeline;
    } catch (const std::runtime_error&) {
        warnCustomPipelineOnce("[postfx] Failed to build postfx-scene variant for custom shader "
                               "pipeline; using default pipeline");
        return scene_;
    }
}

} // namespace Vorel
