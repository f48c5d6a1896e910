#include "effects/VulkanPostFxBackend.h"

namespace Vorel {

// No pass has GPU objects yet, so preparing builds nothing.
void VulkanPostFxBackend::prepareResources(VulkanRenderer&, bool) {
    settings_.markBuilt();
    resourcesNeedPreparation_ = false;
}

bool VulkanPostFxBackend::prepareRecording(VulkanRenderer&, bool) {
    return false;
}

bool VulkanPostFxBackend::recordFrame(VulkanRenderer&, VkCommandBuffer, std::uint32_t) {
    return false;
}

void VulkanPostFxBackend::releaseRenderTargets(VulkanRenderer&) {
    resourcesNeedPreparation_ = true;
}

void VulkanPostFxBackend::shutdown(VulkanRenderer&) {
    uiBoundary_ = -1;
    resourcesNeedPreparation_ = true;
}

} // namespace Vorel
