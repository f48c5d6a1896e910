#include "effects/VulkanPostFxBackend.h"

namespace Vorel {

void VulkanPostFxBackend::prepareResources(VulkanRenderer&, bool) {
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
