/*
 * Builds what a swapchain generation draws with: one pipeline layout and three pipelines that
 * share a vertex module and differ in fragment module and stencil use. create_graphics_pipeline
 * loads the shader modules, then makes the layout, then the pipelines, and stops at the first step
 * that fails. The layout and pipelines are stored in the generation, while the descriptor set
 * layout is a renderer member that later generations reuse.
 */
#include "renderer/VulkanRenderer.h"

#include "renderer/EmbeddedShaders.h"
#include "renderer/GraphicsPipelineFactory.h"
#include "renderer/ShaderAssets.h"

#include <iostream>

// The descriptor-set layout, pipeline layout and built-in pipelines of a
// swapchain generation.
namespace Vorel {
namespace {

// The initializer of setLayouts lists one handle per set, so raising this count alone would leave
// null handles at its end.
constexpr std::uint32_t textureSets = 5;
// Vulkan guarantees at least 128 bytes of push constants; a larger block would need a check of
// maxPushConstantsSize first.
constexpr std::uint32_t pushConstantBytes = 128;

// Skips null entries, so it also takes an array that was only partly loaded.
void destroyModules(VkDevice device, const std::array<VkShaderModule, 3>& modules) {
    for (VkShaderModule module : modules) {
        if (module)
            vkDestroyShaderModule(device, module, nullptr);
    }
}

} // namespace

// Creates the module on window_backend->device, while the caller destroys it through
// generation.device, so both must be the same device.
bool VulkanRenderer::load_builtin_shader(const char* assetPath,
                                         std::span<const std::uint8_t> builtin,
                                         VkShaderStageFlagBits stage, const char* failure,
                                         VkShaderModule& module) const {
    if (ShaderAssets::createModule(window_backend->device, assets, assetPath, builtin, stage,
                                   module) != VK_SUCCESS) {
        // The null handle keeps destroyModules from touching a module that was not made.
        module = VK_NULL_HANDLE;
        std::cerr << failure << '\n';
        return false;
    }
    return true;
}

bool VulkanRenderer::create_graphics_pipeline(SwapchainGeneration& generation) {
    // Starts as all nulls because loading stops at the first failure. If the second load fails,
    // only modules[0] is set and only that one is destroyed.
    std::array<VkShaderModule, 3> modules{};
    const VkDevice device = generation.device;
    // The slots are fixed: 0 is the vertex module, 1 the normal fragment module, 2 the mask one.
    // create_builtin_pipelines picks them by these indices.
    const bool loaded =
        load_builtin_shader("/rom/shaders/draw_vertex.spv", EmbeddedShaders::draw_vertex_spv,
                            VK_SHADER_STAGE_VERTEX_BIT,
                            "Failed to create per-draw vertex shader module", modules[0]) &&
        load_builtin_shader("/rom/shaders/fragment.spv", EmbeddedShaders::fragment_spv,
                            VK_SHADER_STAGE_FRAGMENT_BIT, "Failed to create fragment shader module",
                            modules[1]) &&
        load_builtin_shader("/rom/shaders/mask_fragment.spv", EmbeddedShaders::mask_fragment_spv,
                            VK_SHADER_STAGE_FRAGMENT_BIT,
                            "Failed to create mask fragment shader module", modules[2]);
    const bool built = loaded && create_pipeline_layout(generation) &&
                       create_builtin_pipelines(generation, modules);
    // Runs on success and failure alike: a finished pipeline no longer needs the modules it was
    // created from.
    destroyModules(device, modules);
    return built;
}

bool VulkanRenderer::create_pipeline_layout(SwapchainGeneration& generation) {
    const VkDevice device = generation.device;
    // Remembers whether this call made the set layout, so that a later failure here does not
    // destroy one that was already shared.
    const bool ownLayout = !descriptor_set_layout;
    if (ownLayout) {
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = 0;
        binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        binding.descriptorCount = 1;
        binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
        VkDescriptorSetLayoutCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        info.bindingCount = 1;
        info.pBindings = &binding;
        if (vkCreateDescriptorSetLayout(device, &info, nullptr, &descriptor_set_layout) !=
            VK_SUCCESS) {
            // Null means "not made yet", so the next call tries again.
            descriptor_set_layout = VK_NULL_HANDLE;
            std::cerr << "Failed to create descriptor set layout!\n";
            return false;
        }
    }
    const std::array<VkDescriptorSetLayout, textureSets> setLayouts{
        descriptor_set_layout, descriptor_set_layout, descriptor_set_layout, descriptor_set_layout,
        descriptor_set_layout};
    // One range covers both stages, so a push into it has to name the vertex and the fragment
    // stage together.
    const VkPushConstantRange pushConstants{
        VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, pushConstantBytes};
    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = textureSets;
    info.pSetLayouts = setLayouts.data();
    info.pushConstantRangeCount = 1;
    info.pPushConstantRanges = &pushConstants;
    if (vkCreatePipelineLayout(device, &info, nullptr, &generation.pipelineLayout) != VK_SUCCESS) {
        generation.pipelineLayout = VK_NULL_HANDLE;
        std::cerr << "Failed to create pipeline layout!\n";
        if (ownLayout) {
            vkDestroyDescriptorSetLayout(device, descriptor_set_layout, nullptr);
            descriptor_set_layout = VK_NULL_HANDLE;
        }
        return false;
    }
    return true;
}

bool VulkanRenderer::create_builtin_pipelines(SwapchainGeneration& generation,
                                              const std::array<VkShaderModule, 3>& modules) {
    // The pipeline member points into the generation, which must therefore stay in place while the
    // steps run.
    struct Step {
        VkPipeline* pipeline;
        VkShaderModule fragment;
        StencilUse stencil;
        const char* failure;
    };
    // Every built-in pipeline takes its draws' matrices and tints from the
    // per-draw buffer; the mask pipelines' fragment program reads its
    // cut-off from the push constants.
    const std::array<Step, 3> steps{{
        {&generation.pipeline, modules[1], StencilUse::TestOnly,
         "Failed to create graphics pipeline!"},
        {&generation.maskIncrementPipeline, modules[2], StencilUse::Increment,
         "Failed to create mask increment pipeline!"},
        {&generation.maskDecrementPipeline, modules[2], StencilUse::Decrement,
         "Failed to create mask decrement pipeline!"},
    }};
    // Copies the handles, so the render pass and pipeline layout must already exist at this point.
    const PipelineTarget target{generation.device, generation.renderPass, generation.pipelineLayout,
                                generation.sampleCount, generation.extent};
    for (const Step& step : steps) {
        if (GraphicsPipelineFactory::create(target, modules[0], step.fragment,
                                            vkr::BlendMode::Premultiplied, step.stencil,
                                            *step.pipeline, DrawMatrix::Instanced) == VK_SUCCESS)
            continue;
        std::cerr << step.failure << '\n';
        // The generation never holds a destroyed object; the shared set layout stays.
        for (VkPipeline* made : {&generation.maskIncrementPipeline, &generation.pipeline}) {
            // The decrement pipeline is not in this list because it is built last: no later step
            // can fail once it exists.
            if (*made)
                vkDestroyPipeline(generation.device, *made, nullptr);
            *made = VK_NULL_HANDLE;
        }
        vkDestroyPipelineLayout(generation.device, generation.pipelineLayout, nullptr);
        generation.pipelineLayout = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

} // namespace Vorel
