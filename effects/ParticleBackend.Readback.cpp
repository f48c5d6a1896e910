/*
 * Brings the simulation's buffers back to the CPU: they are copied end to end into one
 * host-visible staging buffer, and after the GPU has finished the bytes are split into typed
 * contents. One list of copies gives the layout for both halves.
 */
#include "effects/ParticleBackend.h"

#include "renderer/OneShotCommands.h"

#include <cstring>
#include <stdexcept>

// Copying the pool out for checks: never part of a frame.
namespace Vorel {

namespace {

// A source buffer, not owned, and the byte offset where its copy starts in the staging buffer.
struct Copy {
    const ParticleBuffer* source;
    VkDeviceSize offset;
};

// The buffer's size sets the element count: 64 bytes of 4-byte elements give 16. It must be a
// whole multiple of the element size, because all its bytes are copied.
template <typename T>
void copyOut(const std::uint8_t* staged, const Copy& copy, std::vector<T>& out) {
    out.resize(copy.source->size / sizeof(T));
    std::memcpy(out.data(), staged + copy.offset, copy.source->size);
}

// Here the array's own size sets the length, so the source must hold at least that many bytes.
template <typename T, std::size_t N>
void copyOut(const std::uint8_t* staged, const Copy& copy, std::array<T, N>& out) {
    std::memcpy(out.data(), staged + copy.offset, sizeof out);
}

} // namespace

ParticlePoolContents ParticleBackend::readPool() {
    if (!device_)
        return {};
    const Buffers& b = buffers_;
    std::array<Copy, 6> copies{{{&b.counters, 0},
                                {&b.indirect, 0},
                                {&b.particles, 0},
                                {&b.freeList, 0},
                                {&b.worldAlive, 0},
                                {&b.overlayAlive, 0}}};
    VkDeviceSize total = 0;
    // Sizes of 32, 16 and 400 bytes would give offsets 0, 32 and 48, and a total of 448.
    for (Copy& copy : copies) {
        copy.offset = total;
        total += copy.source->size;
    }
    ParticlePoolContents contents;
    try {
        vk::OneShotCommands commands(*frameBackend_, device_, queue_);
        ParticleBuffer staging;
        if (!staging.create(device_, physicalDevice_, total, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                VK_MEMORY_PROPERTY_HOST_COHERENT_BIT))
            return {};
        // Destroyed once the GPU is done with it, also when the wait fails.
        commands.keep([staging, device = device_]() mutable { staging.destroy(device); });
        ParticleCommandRecorder::memoryBarrier(
            commands.buffer(), VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
            VK_PIPELINE_STAGE_2_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
        for (const Copy& copy : copies) {
            const VkBufferCopy region{0, copy.offset, copy.source->size};
            vkCmdCopyBuffer(commands.buffer(), copy.source->buffer, staging.buffer, 1, &region);
        }
        commands.submitAndWait();
        const auto* staged = static_cast<const std::uint8_t*>(staging.mapped);
        // The indices follow the order of the copies array, so a change to one must be made in the
        // other.
        copyOut(staged, copies[0], contents.counters);
        copyOut(staged, copies[1], contents.indirect);
        copyOut(staged, copies[2], contents.particles);
        copyOut(staged, copies[3], contents.freeList);
        copyOut(staged, copies[4], contents.worldAlive);
        copyOut(staged, copies[5], contents.overlayAlive);
    } catch (const std::runtime_error&) {
        return {};
    }
    return contents;
}

} // namespace Vorel
