/*
 * Makes the GPU objects that do not depend on the image size: three render passes, a sampler, the
 * effect layouts, a descriptor pool with the two composite sets, and the composite quad. create()
 * settles the colour format first because the render passes are built from it, and makes the pool
 * before allocating from it. When a step fails, create() returns false and leaves the earlier
 * objects in the members, where destroy() finds and frees them.
 */
#include "effects/PostFxSharedResources.h"

#include "app/Debug.h"
#include "effects/PushPipelineLayout.h"
#include "renderer/ColourDepthRenderPass.h"
#include "renderer/PostFxConfig.h"
#include "renderer/SamplerInfo.h"
#include "renderer/VkStructure.h"

#include <iostream>
#include <vector>

namespace Vorel {
namespace {

constexpr VkImageLayout shaderRead = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
constexpr VkImageLayout colourAttachment = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
constexpr VkImageLayout depthAttachment = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
constexpr VkAttachmentLoadOp clearOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
constexpr VkAttachmentLoadOp ignoreLoad = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
constexpr VkAttachmentStoreOp storeOp = VK_ATTACHMENT_STORE_OP_STORE;
constexpr VkAttachmentStoreOp ignoreStore = VK_ATTACHMENT_STORE_OP_DONT_CARE;

// Returns false so that a failing step can report and return in one statement.
bool failedWith(const char* message) {
    std::cerr << message << '\n';
    return false;
}

// A quad over all of clip space, wound like every mesh the renderer draws.
std::shared_ptr<vkr::Model> makeCompositeQuad() {
    auto quad = std::make_shared<vkr::Model>();
    // Each vertex is position, colour, then texture coordinates. Corner (-1, -1) reads the image
    // at (0, 0) and corner (1, 1) at (1, 1), so the quad shows the whole image once. The two
    // triangles share the diagonal from vertex 0 to vertex 2.
    quad->vertices = {{-1, -1, 0, 1, 1, 1, 1, 0, 0},
                      {1, -1, 0, 1, 1, 1, 1, 1, 0},
                      {1, 1, 0, 1, 1, 1, 1, 1, 1},
                      {-1, 1, 0, 1, 1, 1, 1, 0, 1}};
    quad->indices = {0, 1, 2, 0, 2, 3};
    return quad;
}

} // namespace

bool PostFxSharedResources::create(const Settings& settings) {
    device_ = settings.device;
    samples_ = settings.samples;
    depthStencilFormat_ = settings.depthStencilFormat;
    hdrFormat_ = chooseHdrFormat(settings);
    if (!createEffectPass() || !createScenePass() || !createUiOverlayPass() || !createSampler() ||
        !createEffectLayouts() || !createPool(settings.framesInFlight) ||
        !allocateCompositeSets(settings.textureSetLayout))
        return false;
    compositeQuad_ = makeCompositeQuad();
    return true;
}

VkFormat PostFxSharedResources::chooseHdrFormat(const Settings& settings) const {
    auto& log = Debug::stream(Debug::Channel::Vulkan);
    if (!settings.active) {
        log << "[render] Using swapchain format for scaled presentation target" << std::endl;
        return settings.swapchainFormat;
    }
    constexpr VkFormatFeatureFlags needed = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT |
                                            VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT |
                                            VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT;
    VkFormatProperties properties{};
    vkGetPhysicalDeviceFormatProperties(settings.physicalDevice, VK_FORMAT_R16G16B16A16_SFLOAT,
                                        &properties);
    // All three features must be present, hence the comparison with the full mask; a plain
    // non-zero test would accept a format that can be sampled but not blended into.
    if ((properties.optimalTilingFeatures & needed) == needed) {
        log << "[postfx] Using R16G16B16A16_SFLOAT for HDR render targets" << std::endl;
        return VK_FORMAT_R16G16B16A16_SFLOAT;
    }
    log << "[postfx] R16G16B16A16_SFLOAT unavailable, falling back to swapchain format"
        << std::endl;
    return settings.swapchainFormat;
}

bool PostFxSharedResources::createEffectPass() {
    // The old contents are discarded and the image may arrive in any layout, so an effect has to
    // write every pixel. It ends ready for sampling by whatever reads it next.
    const VkAttachmentDescription attachment =
        attachmentDescription(hdrFormat_, VK_SAMPLE_COUNT_1_BIT, {ignoreLoad, storeOp},
                              VK_IMAGE_LAYOUT_UNDEFINED, shaderRead);
    const VkAttachmentReference colour{0, colourAttachment};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colour;
    // The pass writes the target the previous pass (or the scene) was read from.
    // and its result is read by the next pass or the composite.
    std::array<VkSubpassDependency, 2> dependencies{};
    // Holds back colour writes until earlier fragment shaders have finished reading. If one pass
    // reads target 0 and writes target 1, the next reads 1 and writes 0; without this wait it
    // could overwrite target 0 while the first pass still samples it.
    dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[0].dstSubpass = 0;
    dependencies[0].srcStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    dependencies[0].srcAccessMask = VK_ACCESS_SHADER_READ_BIT;
    dependencies[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1] = colourSampledAfterDependency();
    auto info = vkStructure<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
    info.attachmentCount = 1;
    info.pAttachments = &attachment;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = dependencies.size();
    info.pDependencies = dependencies.data();
    if (vkCreateRenderPass(device_, &info, nullptr, &effectPass_) != VK_SUCCESS) {
        // Vulkan leaves the output undefined after a failed creation, so it is set back to null
        // and destroy() skips it.
        effectPass_ = VK_NULL_HANDLE;
        return failedWith("[postfx] Failed to create effect render pass");
    }
    return true;
}

bool PostFxSharedResources::createScenePass() {
    const bool multisampled = samples_ != VK_SAMPLE_COUNT_1_BIT;
    constexpr VkImageLayout undefined = VK_IMAGE_LAYOUT_UNDEFINED;
    std::vector<VkAttachmentDescription> attachments;
    // With several samples, attachment 0 is the multisampled image, thrown away after the pass,
    // and attachment 1 the single-sample image it resolves into, which is kept for sampling. With
    // one sample, attachment 0 is drawn and sampled directly.
    if (multisampled) {
        attachments.push_back(attachmentDescription(hdrFormat_, samples_, {clearOp, ignoreStore},
                                                    undefined, colourAttachment));
        attachments.push_back(attachmentDescription(hdrFormat_, VK_SAMPLE_COUNT_1_BIT,
                                                    {ignoreLoad, storeOp}, undefined, shaderRead));
    } else {
        attachments.push_back(
            attachmentDescription(hdrFormat_, samples_, {clearOp, storeOp}, undefined, shaderRead));
    }
    // Depth/stencil comes last, at index 2 with multisampling and 1 without, and framebuffers must
    // list their views in the same order. The stencil is cleared so that mask counts start afresh;
    // nothing here is kept after the pass.
    attachments.push_back(attachmentDescription(depthStencilFormat_, samples_,
                                                {ignoreLoad, ignoreStore, clearOp, ignoreStore},
                                                undefined, depthAttachment));
    scenePass_ = createColourDepthRenderPass(device_, attachments, true);
    return scenePass_ || failedWith("[postfx] Failed to create scene render pass");
}

bool PostFxSharedResources::createUiOverlayPass() {
    // A multisampled scene is never split: the UI is drawn in the scene pass.
    if (samples_ != VK_SAMPLE_COUNT_1_BIT)
        return true;
    // Draws over what the target already holds, so colour is loaded, not cleared. The image must
    // be in the colour attachment layout when this pass begins, whereas the scene and effect
    // passes leave it in the shader-read layout, so a transition has to come between. The stencil
    // is cleared again: masks left open in the scene do not carry over.
    const std::vector<VkAttachmentDescription> attachments{
        attachmentDescription(hdrFormat_, samples_, {VK_ATTACHMENT_LOAD_OP_LOAD, storeOp},
                              colourAttachment, shaderRead),
        attachmentDescription(depthStencilFormat_, samples_,
                              {ignoreLoad, ignoreStore, clearOp, ignoreStore},
                              VK_IMAGE_LAYOUT_UNDEFINED, depthAttachment)};
    uiOverlayPass_ = createColourDepthRenderPass(device_, attachments, true);
    return uiOverlayPass_ || failedWith("[postfx] Failed to create UI overlay render pass");
}

bool PostFxSharedResources::createSampler() {
    // Linear filtering blends neighbouring texels when a target is shown at another size, as when
    // the render extent differs from the swapchain's.
    auto info = clampedSamplerInfo(VK_FILTER_LINEAR);
    info.maxLod = 1.0f;
    if (vkCreateSampler(device_, &info, nullptr, &sampler_) != VK_SUCCESS) {
        sampler_ = VK_NULL_HANDLE;
        return failedWith("[postfx] Failed to create RT sampler");
    }
    return true;
}

bool PostFxSharedResources::createEffectLayouts() {
    // The input image, the parameter block, and a reserved image.
    const std::array<VkDescriptorType, 3> types{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER,
                                                VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
                                                VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER};
    std::array<VkDescriptorSetLayoutBinding, 3> bindings{};
    // The array index is the binding number, so effect shaders find the input at 0, the parameters
    // at 1 and the reserved image at 2, in the fragment stage only.
    for (std::uint32_t i = 0; i < bindings.size(); ++i)
        bindings[i] = {i, types[i], 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    auto setInfo = vkStructure<VkDescriptorSetLayoutCreateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    setInfo.bindingCount = bindings.size();
    setInfo.pBindings = bindings.data();
    if (vkCreateDescriptorSetLayout(device_, &setInfo, nullptr, &effectSetLayout_) != VK_SUCCESS) {
        effectSetLayout_ = VK_NULL_HANDLE;
        return failedWith("[postfx] Failed to create effect descriptor set layout");
    }
    effectPipelineLayout_ = createPushPipelineLayout(
        device_, effectSetLayout_, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT,
        pushBytes);
    if (!effectPipelineLayout_)
        return failedWith("[postfx] Failed to create effect pipeline layout");
    return true;
}

bool PostFxSharedResources::createPool(std::uint32_t framesInFlight) {
    // Two composite sets, and per pass one set for each target in each
    // frame slot (each slot reads its own parameter block).
    const std::uint32_t sets = 2 + 2 * framesInFlight * static_cast<std::uint32_t>(maxPostFxPasses);
    // An effect set holds two images and one uniform buffer, which gives the factors here. With 2
    // frames in flight and a limit of 4 passes, for example, that is 2 + 2 * 2 * 4 = 18 sets, 36
    // image descriptors and 18 buffers.
    const std::array<VkDescriptorPoolSize, 2> sizes{{
        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2 * sets},
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, sets},
    }};
    auto info =
        vkStructure<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    // Lets single sets be given back to the pool; without this flag they could only go all
    // together.
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = sets;
    info.poolSizeCount = sizes.size();
    info.pPoolSizes = sizes.data();
    if (vkCreateDescriptorPool(device_, &info, nullptr, &pool_) != VK_SUCCESS) {
        pool_ = VK_NULL_HANDLE;
        return failedWith("[postfx] Failed to create effect descriptor pool");
    }
    return true;
}

bool PostFxSharedResources::allocateCompositeSets(VkDescriptorSetLayout textureSetLayout) {
    // One set per target, in the renderer's texture layout. They name no image yet:
    // PostFxRenderTargets points them at its views, and they must not be drawn with before that.
    for (std::size_t target = 0; target < compositeSets_.size(); ++target) {
        auto info = vkStructure<VkDescriptorSetAllocateInfo>(
            VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
        info.descriptorPool = pool_;
        info.descriptorSetCount = 1;
        info.pSetLayouts = &textureSetLayout;
        if (vkAllocateDescriptorSets(device_, &info, &compositeSets_[target]) != VK_SUCCESS) {
            compositeSets_[target] = VK_NULL_HANDLE;
            std::cerr << "[postfx] Failed to allocate main desc set for RT " << target << '\n';
            return false;
        }
    }
    return true;
}

// Works on a partly built object too, since each handle is checked. The GPU must no longer be
// using any of them.
void PostFxSharedResources::destroy(VkDevice device) {
    if (!device)
        return;
    // The pool frees the sets allocated from it.
    if (pool_)
        vkDestroyDescriptorPool(device, pool_, nullptr);
    if (effectPipelineLayout_)
        vkDestroyPipelineLayout(device, effectPipelineLayout_, nullptr);
    if (effectSetLayout_)
        vkDestroyDescriptorSetLayout(device, effectSetLayout_, nullptr);
    if (sampler_)
        vkDestroySampler(device, sampler_, nullptr);
    for (VkRenderPass pass : {scenePass_, uiOverlayPass_, effectPass_}) {
        if (pass)
            vkDestroyRenderPass(device, pass, nullptr);
    }
    // Clearing every handle makes a second destroy() harmless and lets create() start again from
    // empty members.
    device_ = VK_NULL_HANDLE;
    effectPass_ = scenePass_ = uiOverlayPass_ = VK_NULL_HANDLE;
    sampler_ = VK_NULL_HANDLE;
    effectSetLayout_ = VK_NULL_HANDLE;
    effectPipelineLayout_ = VK_NULL_HANDLE;
    pool_ = VK_NULL_HANDLE;
    compositeSets_ = {};
    compositeQuad_.reset();
}

} // namespace Vorel
