#include "effects/ParticleBackend.h"

#include "renderer/DeviceMemory.h"
#include "renderer/VulkanDeviceSelection.h"

namespace Vorel {

ParticleBackend::~ParticleBackend() {
    shutdown();
}

bool ParticleBackend::initialize(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue,
                                 VulkanFrameBackend&, Assets*, std::uint32_t capacity, VkRenderPass,
                                 VkRenderPass, VkSampleCountFlagBits) {
    shutdown();
    if (capacity == 0 || !device)
        return false;
    device_ = device;
    const auto create = [&](VkDeviceSize bytes, Storage& storage) {
        return DeviceMemory::createBuffer(
            device, physicalDevice, bytes,
            VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
            VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, storage.buffer, storage.memory);
    };
    if (!create(capacity * particleRecordBytes, storage_[0]) ||
        !create(capacity * particleSpawnCommandBytes, storage_[1])) {
        shutdown();
        return false;
    }
    return true;
}

void ParticleBackend::shutdown() {
    if (!device_)
        return;
    for (Storage& storage : storage_)
        DeviceMemory::destroyBuffer(device_, storage.buffer, storage.memory);
    device_ = VK_NULL_HANDLE;
}

} // namespace Vorel
