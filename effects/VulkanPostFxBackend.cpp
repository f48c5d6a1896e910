/*
 * Decides, frame by frame, which GPU objects of post-processing have to be made, replaced or
 * repointed. prepareResources does the heavy work in a fixed order, shared resources first, then
 * render targets, then passes, because each stage uses handles of the one before. prepareFrame
 * follows it, makes sure the targets fit the frame and answers whether the frame takes the
 * post-processing path. The stale marks in settings_ and targetsStale_ carry requests from the
 * setters to the next preparation. During preparation, a GPU wait that fails leaves its mark set,
 * so a later call tries again.
 */
#include "effects/VulkanPostFxBackend.h"

#include "app/Debug.h"
#include "renderer/VulkanRenderer.h"

#include <iostream>

namespace Vorel {
namespace {

// How long a rebuild waits for the frames still using the old objects.
constexpr std::uint64_t gpuWaitNs = 5'000'000'000;

} // namespace

// Touches no GPU object, so it needs no wait: the old targets stay until prepareResources has
// waited for the frames that use them.
void VulkanPostFxBackend::markResourcesForPreparation() {
    targetsStale_ = true;
    settings_.markPassesStale();
}

void VulkanPostFxBackend::prepareResources(VulkanRenderer& renderer, bool usesScaledRenderTarget) {
    // With no active effect and a render target of the window's size nothing here is needed, so
    // everything is given back instead of being kept idle.
    if (!settings_.active() && !usesScaledRenderTarget) {
        if (sharedReady_) {
            if (!waitForGpu(renderer))
                return;
            cleanupSharedResources(renderer);
        }
        settings_.markBuilt();
        targetsStale_ = false;
        return;
    }
    if (settings_.resourcesDirty() && sharedReady_) {
        if (!waitForGpu(renderer))
            return;
        cleanupSharedResources(renderer);
    }
    // A width of 0 means that no targets exist, so there is nothing to wait for. The mark is
    // cleared below, after the wait has succeeded.
    if (targetsStale_ && targets_.extent().width != 0) {
        if (!waitForGpu(renderer))
            return;
        targets_.destroy(device_);
    }
    targetsStale_ = false;
    // A failed start may leave some objects made. They are destroyed at once, and sharedReady_
    // stays false, so prepareFrame turns post-processing down and the next preparation starts
    // afresh.
    if (!sharedReady_ && !initializeSharedResources(renderer)) {
        cleanupSharedResources(renderer);
        return;
    }
    settings_.markResourcesBuilt();
    // The passes' descriptor sets name the target views, so the targets must exist first. With a
    // zero extent the passes stay dirty and are built once there is a size.
    if (settings_.passesDirty() && ensureRenderTargets(renderer))
        rebuildPasses(renderer);
}

bool VulkanPostFxBackend::prepareRecording(VulkanRenderer& renderer, bool usesScaledRenderTarget) {
    return prepareFrame(renderer, usesScaledRenderTarget);
}

bool VulkanPostFxBackend::prepareFrame(VulkanRenderer& renderer, bool usesScaledRenderTarget) {
    if (!settings_.active() && !usesScaledRenderTarget)
        return false;
    if (!sharedReady_ || !ensureRenderTargets(renderer))
        return false;
    // ensureRenderTargets may just have replaced the views, so the sets are repointed before
    // anything is recorded with them.
    retargetPasses();
    // A scaled frame needs its target even with no passes, because the result still has to be
    // stretched over the window. An unscaled one without pass records answers false. Records whose
    // build failed count here too.
    return usesScaledRenderTarget || !passGpu_.empty();
}

void VulkanPostFxBackend::releaseRenderTargets(VulkanRenderer& renderer) {
    // A wait that fails leaves the release to the next frame's preparation.
    if (waitForGpu(renderer))
        targets_.destroy(device_);
    else
        targetsStale_ = true;
    settings_.markPassesStale();
}

void VulkanPostFxBackend::shutdown(VulkanRenderer& renderer) {
    if (renderer.window_backend->device) {
        // At teardown nothing is submitted any more; a lost device answers at once.
        waitForGpu(renderer);
        cleanupSharedResources(renderer);
    }
    // Back to the starting values, so that a later prepareResources builds everything again.
    uiBoundary_ = -1;
    targetsStale_ = false;
    settings_.markAllStale();
}

void VulkanPostFxBackend::setParam(const std::string& passId, const std::string& name,
                                   const PostFxParamValue& value) {
    settings_.setParam(passId, name, value);
    markParamsChanged(passId);
}

void VulkanPostFxBackend::patchParams(const std::string& passId, const PostFxParams& values) {
    settings_.patchParams(passId, values);
    markParamsChanged(passId);
}

void VulkanPostFxBackend::markParamsChanged(const std::string& passId) {
    const auto index = settings_.passIndex(passId);
    // The records can lag behind the configuration until the next rebuild. Skipping a missing one
    // loses nothing, since a new record starts with all its blocks due for writing.
    if (index && *index < passGpu_.size())
        passGpu_[*index].markParamsChanged();
}

void VulkanPostFxBackend::updateUBO(std::size_t index, std::uint32_t frameSlot) {
    if (index < passGpu_.size() && index < settings_.passes().size())
        passGpu_[index].updateBlock(frameSlot, settings_.passes()[index]);
}

// Waits up to 5 seconds for the last submitted frame. A timeout counts as failure just like a
// device error.
bool VulkanPostFxBackend::waitForGpu(VulkanRenderer& renderer) const {
    VulkanFrameBackend& frames = *renderer.frame_backend;
    return frames.wait(renderer.window_backend->device, frames.lastSubmittedSerial, gpuWaitNs) ==
           VK_SUCCESS;
}

bool VulkanPostFxBackend::initializeSharedResources(VulkanRenderer& renderer) {
    if (sharedReady_)
        return true;
    const VulkanWindowBackend& window = *renderer.window_backend;
    if (!window.device)
        return false;
    // Set before the steps that can fail, because cleanupSharedResources does nothing without it
    // and would leave a half-made set of objects behind.
    device_ = window.device;
    // The particles' pipelines, left for their first use, come before this
    // pass's own objects: its particle pipelines need their layouts.
    if (renderer.particle_backend && !renderer.particle_backend->preparePipelines())
        return false;
    const SwapchainGeneration& generation = window.generation;
    PostFxSharedResources::Settings settings;
    settings.device = window.device;
    settings.physicalDevice = window.physicalDevice;
    settings.active = settings_.active();
    settings.swapchainFormat = generation.colorFormat;
    settings.depthStencilFormat = generation.depthStencilFormat;
    settings.samples = generation.sampleCount;
    settings.textureSetLayout = renderer.descriptor_set_layout;
    settings.framesInFlight =
        static_cast<std::uint32_t>(renderer.frame_backend->commandBuffers.size());
    if (!shared_.create(settings))
        return false;
    const PostFxScenePipelines::RendererPipelines rendererPipelines{
        generation.pipeline, generation.maskIncrementPipeline, generation.maskDecrementPipeline,
        renderer.shader_pool.get()};
    if (!generation.pipelineLayout ||
        !scenePipelines_.create({window.device, shared_.scenePass(), generation.pipelineLayout,
                                 generation.sampleCount, renderer.assets, rendererPipelines}))
        return false;
    if (renderer.particle_backend && !renderer.particle_backend->createSceneGraphicsPipelines(
                                         shared_.scenePass(), generation.sampleCount)) {
        std::cerr << "[particles] Failed to create post-FX particle pipelines\n";
        return false;
    }
    // Set last, so a start that stopped halfway does not pass for a finished one.
    sharedReady_ = true;
    return true;
}

void VulkanPostFxBackend::cleanupSharedResources(VulkanRenderer&) {
    if (!device_)
        return;
    // The records go first: their destructors return descriptor sets to a pool that belongs to
    // shared_.
    passGpu_.clear();
    scenePipelines_.destroy(device_);
    targets_.destroy(device_);
    shared_.destroy(device_);
    sharedReady_ = false;
}

bool VulkanPostFxBackend::ensureRenderTargets(VulkanRenderer& renderer) {
    const VkExtent2D extent = renderer.get_render_extent();
    if (extent.width == 0 || extent.height == 0)
        return false;
    const SwapchainGeneration& generation = renderer.window_backend->generation;
    const PostFxRenderTargets::Request request{extent, generation.extent,
                                               generation.depthStencilView};
    // The request holds the window's extent and depth view as well as the render extent, so a new
    // depth image replaces the targets even when a 1280x720 scene keeps its size.
    if (targets_.serves(request))
        return true;
    Debug::stream(Debug::Channel::Vulkan)
        << "[render] Allocating scene target " << extent.width << "x" << extent.height
        << " for surface " << generation.extent.width << "x" << generation.extent.height
        << std::endl;
    if (!waitForGpu(renderer))
        return false;
    targets_.destroy(device_);
    return targets_.create(device_, renderer.window_backend->physicalDevice, shared_, request);
}

void VulkanPostFxBackend::rebuildPasses(VulkanRenderer& renderer) {
    if (!passGpu_.empty()) {
        if (!waitForGpu(renderer))
            return;
        passGpu_.clear();
    }
    const auto& passes = settings_.passes();
    // A record can be neither copied nor moved, so the vector cannot be resized. A new one is
    // constructed at full length and takes the old one's place.
    passGpu_ = std::vector<VulkanPostFxPassGPU>(passes.size());
    const VulkanPostFxPassGPU::Context context{
        device_,
        renderer.window_backend->physicalDevice,
        renderer.assets,
        &shared_,
        static_cast<std::uint32_t>(renderer.frame_backend->commandBuffers.size()),
        targets_.views(),
        targets_.build()};
    // The result is not needed: a failed record keeps its place, so index i still means the same
    // pass in both lists.
    for (std::size_t i = 0; i < passes.size(); ++i)
        passGpu_[i].build(context, passes[i]);
    // Failed passes count as built too, which keeps a broken shader from being loaded and reported
    // again every frame.
    settings_.markPassesBuilt();
}

void VulkanPostFxBackend::retargetPasses() {
    // New targets (another render extent, or a new swapchain depth image)
    // leave the sets naming destroyed views: the GPU was waited for before
    // the old targets went, so the sets can be rewritten in place.
    for (VulkanPostFxPassGPU& pass : passGpu_) {
        if (pass.ready() && pass.targetsBuild() != targets_.build())
            pass.retarget(targets_.views(), targets_.build());
    }
}

} // namespace Vorel
