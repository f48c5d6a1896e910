#pragma once

#include <vulkan/vulkan_core.h>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace Vorel {

// What the built-in pipelines read per draw as instance attributes: the
// matrix, and the tint every vertex colour is multiplied by (the colour of a
// shape whose mesh is painted white, white for a painted mesh).
struct DrawRecord {
    glm::mat4 matrix{1.0f};
    glm::vec4 tint{1.0f};
};

// The per-draw data of recorded command buffers: each recording takes a
// host-visible buffer holding one record per draw (the built-in pipelines'
// instance attributes) followed by one indirect draw command per draw. A
// buffer is busy until the submission carrying it has completed; one taken
// by a recording that was never submitted is free again at the next take,
// as recordings and their submissions follow one another. Process thread only.
class DrawDataBuffers {
public:
    // What one recording writes; empty when no buffer could be had.
    struct Region {
        VkBuffer buffer = VK_NULL_HANDLE;
        DrawRecord* records = nullptr;
        VkDrawIndexedIndirectCommand* commands = nullptr;
        VkDeviceSize commandOffset = 0;
        std::uint32_t capacity = 0;
        // The first free place: those before it hold the draws of the
        // recording's earlier render passes.
        std::uint32_t first = 0;
    };

    DrawDataBuffers() = default;
    DrawDataBuffers(const DrawDataBuffers&) = delete;
    DrawDataBuffers& operator=(const DrawDataBuffers&) = delete;
    ~DrawDataBuffers();

    void initialize(VkDevice device, VkPhysicalDevice physicalDevice);
    // Destroys every buffer; the GPU must be done with them.
    void shutdown();

    // A buffer for `draws` draws that no submission up to `completedSerial`
    // still reads.
    Region take(std::uint32_t draws, std::uint64_t completedSerial);
    // The recording that took the last buffer was submitted with `serial`.
    void submitted(std::uint64_t serial);

private:
    struct Buffer {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        void* mapping = nullptr;
        std::uint32_t capacity = 0;
        // The submission that reads it; `unsubmitted` while being recorded.
        std::uint64_t busyUntil = 0;
    };
    static constexpr std::uint64_t unsubmitted = UINT64_MAX;

    bool create(Buffer& buffer, std::uint32_t capacity) const;
    void destroy(Buffer& buffer) const;
    static Region regionOf(const Buffer& buffer);

    VkDevice device_ = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    std::vector<Buffer> buffers_;
};

} // namespace Vorel
