/*
 * Keeps one table of live device memory and one of live buffers, keyed by handle, with each entry
 * tagged by its device. One mutex guards both tables for the whole of each method, so a reader
 * gets a consistent snapshot. A buffer enters without a memory type and gets one when it is bound,
 * so the buffer and its memory must both be recorded before the binding is.
 */
#include "tools/vulkan-layer/ResourceLedger.h"

#include <limits>

namespace TeskVulkanLayer {

void ResourceLedger::allocated(VkDevice device, VkDeviceMemory memory, VkDeviceSize size,
                               std::uint32_t typeIndex) {
    const std::lock_guard lock(mutex_);
    allocations_[memory] = {device, size, typeIndex};
}

void ResourceLedger::freed(VkDeviceMemory memory) {
    const std::lock_guard lock(mutex_);
    allocations_.erase(memory);
}

void ResourceLedger::created(VkDevice device, VkBuffer buffer, VkDeviceSize size,
                             VkBufferUsageFlags usage) {
    const std::lock_guard lock(mutex_);
    // The largest uint32 marks a buffer that has no memory type yet; bound() overwrites it.
    buffers_[buffer] = {device, {size, usage, std::numeric_limits<std::uint32_t>::max()}};
}

void ResourceLedger::bound(VkBuffer buffer, VkDeviceMemory memory) {
    const std::lock_guard lock(mutex_);
    const auto found = buffers_.find(buffer);
    const auto allocation = allocations_.find(memory);
    // A handle missing from either table leaves the record unchanged. The index is copied, so
    // freeing the memory later does not alter it.
    if (found != buffers_.end() && allocation != allocations_.end())
        found->second.record.memoryTypeIndex = allocation->second.typeIndex;
}

void ResourceLedger::destroyed(VkBuffer buffer) {
    const std::lock_guard lock(mutex_);
    buffers_.erase(buffer);
}

void ResourceLedger::forget(VkDevice device) {
    const std::lock_guard lock(mutex_);
    std::erase_if(allocations_,
                  [device](const auto& entry) { return entry.second.device == device; });
    std::erase_if(buffers_, [device](const auto& entry) { return entry.second.device == device; });
}

std::uint64_t ResourceLedger::liveMemoryBytes() const {
    const std::lock_guard lock(mutex_);
    std::uint64_t bytes = 0;
    for (const auto& [memory, allocation] : allocations_)
        bytes += allocation.size;
    return bytes;
}

std::vector<TeskVulkanLayerLiveBuffer> ResourceLedger::liveBuffers() const {
    const std::lock_guard lock(mutex_);
    std::vector<TeskVulkanLayerLiveBuffer> records;
    records.reserve(buffers_.size());
    for (const auto& [buffer, entry] : buffers_)
        records.push_back(entry.record);
    return records;
}

} // namespace TeskVulkanLayer
