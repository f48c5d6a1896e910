/*
 * Hands each recording a mapped buffer for its draw records and indirect commands, and reuses that
 * buffer once the GPU has finished with it. After initialize, a recording calls take and writes
 * through the returned pointers, then submitted stamps the buffer with the submission's serial. A
 * later take compares that stamp with the completed serial to find an idle buffer, and replaces
 * one that is too small. The pool gains an entry when take finds none idle, and loses entries only
 * in shutdown.
 */
#include "renderer/DrawDataBuffers.h"

#include "renderer/DeviceMemory.h"

#include <algorithm>

namespace Vorel {
namespace {

constexpr std::uint32_t smallestCapacity = 256;
constexpr VkDeviceSize bytesPerDraw = sizeof(DrawRecord) + sizeof(VkDrawIndexedIndirectCommand);

} // namespace

DrawDataBuffers::~DrawDataBuffers() {
    shutdown();
}

void DrawDataBuffers::initialize(VkDevice device, VkPhysicalDevice physicalDevice) {
    // The old buffers belong to the old device, so they go before device_ is overwritten.
    shutdown();
    device_ = device;
    physicalDevice_ = physicalDevice;
}

void DrawDataBuffers::shutdown() {
    for (Buffer& buffer : buffers_)
        destroy(buffer);
    buffers_.clear();
    device_ = VK_NULL_HANDLE;
    physicalDevice_ = VK_NULL_HANDLE;
}

DrawDataBuffers::Region DrawDataBuffers::take(std::uint32_t draws, std::uint64_t completedSerial) {
    if (!device_)
        return {};
    Buffer* free = nullptr;
    for (Buffer& buffer : buffers_) {
        if (buffer.busyUntil == unsubmitted)
            buffer.busyUntil = 0;
        if (buffer.busyUntil > completedSerial)
            continue;
        if (buffer.capacity >= draws) {
            buffer.busyUntil = unsubmitted;
            return regionOf(buffer);
        }
        free = &buffer;
    }
    if (!free)
        free = &buffers_.emplace_back();
    // Grown by doubling, so that a growing scene replaces its buffers rarely.
    const std::uint64_t wanted =
        std::max<std::uint64_t>({draws, smallestCapacity, std::uint64_t{free->capacity} * 2});
    // With an idle buffer of 256 places, 300 draws give 512 and 2000 draws give 2000. Doubling in
    // 64 bits cannot wrap, and the clamp makes the narrowing cast exact.
    const auto capacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, UINT32_MAX));
    destroy(*free);
    if (!create(*free, capacity)) {
        // The emptied entry stays in the pool with capacity 0 and serial 0, so a later take can
        // pick it and try again.
        destroy(*free);
        return {};
    }
    free->busyUntil = unsubmitted;
    return regionOf(*free);
}

void DrawDataBuffers::submitted(std::uint64_t serial) {
    for (Buffer& buffer : buffers_) {
        if (buffer.busyUntil == unsubmitted)
            buffer.busyUntil = serial;
    }
}

bool DrawDataBuffers::create(Buffer& buffer, std::uint32_t capacity) const {
    constexpr VkBufferUsageFlags usage =
        VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    if (!DeviceMemory::createBuffer(
            device_, physicalDevice_, bytesPerDraw * capacity, usage,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
            buffer.buffer, buffer.memory) ||
        vkMapMemory(device_, buffer.memory, 0, VK_WHOLE_SIZE, 0, &buffer.mapping) != VK_SUCCESS)
        return false;
    buffer.capacity = capacity;
    return true;
}

void DrawDataBuffers::destroy(Buffer& buffer) const {
    DeviceMemory::destroyBuffer(device_, buffer.buffer, buffer.memory);
    buffer.mapping = nullptr;
    buffer.capacity = 0;
    buffer.busyUntil = 0;
}

DrawDataBuffers::Region DrawDataBuffers::regionOf(const Buffer& buffer) {
    auto* const bytes = static_cast<std::uint8_t*>(buffer.mapping);
    // The offset depends on the capacity, not on the draws asked for: 256 records of 80 bytes put
    // the first command at byte 20480.
    const VkDeviceSize commandOffset = sizeof(DrawRecord) * VkDeviceSize{buffer.capacity};
    return {buffer.buffer, reinterpret_cast<DrawRecord*>(bytes),
            reinterpret_cast<VkDrawIndexedIndirectCommand*>(bytes + commandOffset), commandOffset,
            buffer.capacity};
}

} // namespace Vorel
