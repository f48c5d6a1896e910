#pragma once

#include "renderer/MeshFreeList.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Vorel {

// All mesh geometry of one renderer in two device-local buffers (vertices,
// 16-bit indices), handed out as sub-ranges under one id per mesh. A request
// that does not fit grows both buffers and copies every live range across on
// the GPU. Released ranges and replaced buffers wait for the timeline serial
// of the last frame that used them. Process thread only.
class MeshBufferAllocator {
public:
    struct AllocationHandle {
        std::uint64_t id = 0;
        std::uint32_t generation = 0;
        bool valid = false;
    };
    struct AllocationBinding {
        std::uint64_t vertexOffset = 0;
        std::uint64_t vertexSize = 0;
        std::uint64_t indexOffset = 0;
        std::uint64_t indexSize = 0;
    };

    MeshBufferAllocator() = default;
    MeshBufferAllocator(const MeshBufferAllocator&) = delete;
    MeshBufferAllocator& operator=(const MeshBufferAllocator&) = delete;

    // 0 bytes means the defaults (4 MiB of vertices, 2 MiB of indices).
    bool initialize(VkDevice device, VkPhysicalDevice physicalDevice,
                    std::uint32_t queueFamilyIndex, std::uint64_t vertexBytes,
                    std::uint64_t indexBytes);
    void shutdown();

    // Both sizes 0 succeed with an invalid handle. Out of space is no error:
    // the caller grows and retries.
    bool allocate(std::uint64_t vertexBytes, std::uint64_t indexBytes,
                  std::uint32_t vertexAlignment, AllocationHandle& out);
    bool resolve(const AllocationHandle& handle, AllocationBinding& out) const;
    // Released once `serial` has completed (serial 0: at the next reclaim).
    void retire(const AllocationHandle& handle, std::uint64_t serial);
    // Larger buffers holding every live range, copied over by commands
    // recorded into `commandBuffer`; handles keep resolving. The old buffers
    // wait for the frame's serial (finalizeFrame).
    bool growAndMigrate(VkCommandBuffer commandBuffer, std::uint64_t requiredVertexBytes,
                        std::uint64_t requiredIndexBytes);

    void beginFrame(std::uint64_t completedSerial);
    // The frame that recorded a growth was submitted with `serial`.
    void finalizeFrame(std::uint64_t serial);
    // The frame being recorded will never run: a growth it recorded is
    // undone (its copies never happened, so the old buffers stay current).
    // What earlier frames retired keeps waiting for its serial.
    void finalizeImmediate();
    void reclaimRetired();

    // Changes whenever live ranges may have moved or gone without being
    // retired (growth, its undoing, shutdown): a binding resolved under the
    // same version is still valid.
    std::uint64_t layoutVersion() const { return layoutVersion_; }
    VkBuffer vertexBuffer() const { return current_.vertexBuffer; }
    VkBuffer indexBuffer() const { return current_.indexBuffer; }
    std::uint64_t vertexCapacity() const { return vertexCapacity_; }
    std::uint64_t indexCapacity() const { return indexCapacity_; }
    const MeshFreeList& vertexFreeList() const { return vertexFree_; }
    const MeshFreeList& indexFreeList() const { return indexFree_; }

private:
    struct AllocationRecord {
        std::uint64_t vertexOffset = 0;
        std::uint64_t vertexSize = 0;
        std::uint64_t indexOffset = 0;
        std::uint64_t indexSize = 0;
        // What the range was allocated with; growth keeps it.
        std::uint32_t vertexAlignment = 0;
        std::uint32_t generation = 0;
        bool live = false;
    };
    struct RetiredAllocation {
        std::uint64_t id;
        std::uint32_t generation;
        std::uint64_t serial;
    };
    struct BufferPair {
        VkBuffer vertexBuffer = VK_NULL_HANDLE;
        VkDeviceMemory vertexMemory = VK_NULL_HANDLE;
        VkBuffer indexBuffer = VK_NULL_HANDLE;
        VkDeviceMemory indexMemory = VK_NULL_HANDLE;
        std::uint64_t serial = 0;
    };

    bool createDeviceBuffers(std::uint64_t vertexBytes, std::uint64_t indexBytes, BufferPair& out);
    void destroyBufferPair(BufferPair& pair);
    void release(const RetiredAllocation& retired);
    // Makes the reads of earlier copies into the current buffers wait for them.
    void recordMigrationBarrier(VkCommandBuffer commandBuffer) const;
    void destroyAll(std::vector<BufferPair>& pairs);
    bool isPending(std::uint64_t serial) const;

    VkDevice device_ = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    BufferPair current_;
    std::uint64_t vertexCapacity_ = 0;
    std::uint64_t indexCapacity_ = 0;
    std::uint64_t nextId_ = 1;
    std::uint64_t completedSerial_ = 0;
    std::uint64_t layoutVersion_ = 0;
    MeshFreeList vertexFree_;
    MeshFreeList indexFree_;
    std::unordered_map<std::uint64_t, AllocationRecord> records_;
    std::vector<RetiredAllocation> retiredAllocations_;
    std::vector<BufferPair> retiredBuffers_;
    // Old buffers replaced by growth in the frame being recorded.
    std::vector<BufferPair> pendingBuffers_;
    // The layout before the frame's first growth, to undo it.
    struct Layout {
        std::unordered_map<std::uint64_t, AllocationRecord> records;
        MeshFreeList vertexFree;
        MeshFreeList indexFree;
        std::uint64_t vertexCapacity = 0;
        std::uint64_t indexCapacity = 0;
    };
    std::optional<Layout> beforeGrowth_;
};

} // namespace Vorel
