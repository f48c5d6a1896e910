#include "effects/ParticleBackend.h"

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
    if (!createStorage(physicalDevice, capacity * particleRecordBytes, storage_[0]) ||
        !createStorage(physicalDevice, capacity * particleSpawnCommandBytes, storage_[1])) {
        shutdown();
        return false;
    }
    return true;
}

void ParticleBackend::shutdown() {
    if (!device_)
        return;
    for (Storage& storage : storage_) {
        if (storage.buffer)
            vkDestroyBuffer(device_, storage.buffer, nullptr);
        if (storage.memory)
            vkFreeMemory(device_, storage.memory, nullptr);
        storage = {};
    }
    device_ = VK_NULL_HANDLE;
}

bool ParticleBackend::createStorage(VkPhysicalDevice physicalDevice, VkDeviceSize bytes,
                                    Storage& storage) {
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = bytes;
    info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(device_, &info, nullptr, &storage.buffer) != VK_SUCCESS) {
        storage.buffer = VK_NULL_HANDLE;
        return false;
    }
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device_, storage.buffer, &requirements);
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memory);
    VkMemoryAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocation.allocationSize = requirements.size;
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if ((requirements.memoryTypeBits & (1u << i)) &&
            (memory.memoryTypes[i].propertyFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT)) {
            allocation.memoryTypeIndex = i;
            break;
        }
    }
    if (vkAllocateMemory(device_, &allocation, nullptr, &storage.memory) != VK_SUCCESS) {
        storage.memory = VK_NULL_HANDLE;
        return false;
    }
    return vkBindBufferMemory(device_, storage.buffer, storage.memory, 0) == VK_SUCCESS;
}

} // namespace Vorel
