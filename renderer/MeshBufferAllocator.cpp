/*
 * Hands out sub-ranges of one vertex and one index buffer, and moves them to larger buffers when
 * the caller asks for growth. Handles carry an id, and the record under that id holds the offsets,
 * so growth can move a range without touching its handle. A growth takes effect on the CPU at
 * once, while its copies wait in the command buffer; each frame with a growth must therefore end
 * in finalizeFrame, which lets the old buffers retire, or in finalizeImmediate, which puts them
 * back. beginFrame then frees whatever the completed serial has passed.
 */
#include "renderer/MeshBufferAllocator.h"

#include "app/Debug.h"
#include "renderer/DeviceMemory.h"

#include <algorithm>
#include <array>

namespace Vorel {
namespace {

constexpr std::uint64_t defaultVertexBytes = 4194304;
constexpr std::uint64_t defaultIndexBytes = 2097152;
// Matters for small capacities only: 256 KiB doubles to 512 KiB, but grows to 1 MiB.
constexpr std::uint64_t minimumGrowthBytes = 1048576;
constexpr std::uint32_t defaultVertexAlignment = 16;
// The size of one 16-bit index, so that an index range starts on a whole index.
constexpr std::uint32_t indexAlignment = 2;

// Growth copies out of the current pair and into the new one, and the new pair may itself be the
// source of the next growth, so every pair needs both usages.
constexpr VkBufferUsageFlags transfers =
    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;

} // namespace

bool MeshBufferAllocator::initialize(VkDevice device, VkPhysicalDevice physicalDevice,
                                     std::uint32_t queueFamilyIndex, std::uint64_t vertexBytes,
                                     std::uint64_t indexBytes) {
    // Must come before device_ is overwritten, since the buffers of an earlier initialize are
    // destroyed with the device that made them.
    shutdown();
    // The buffers use exclusive sharing on the one queue family.
    static_cast<void>(queueFamilyIndex);
    device_ = device;
    physicalDevice_ = physicalDevice;
    vertexBytes = vertexBytes ? vertexBytes : defaultVertexBytes;
    indexBytes = indexBytes ? indexBytes : defaultIndexBytes;
    // On failure current_ stays empty, and allocate refuses every request until a later initialize
    // succeeds.
    if (!createDeviceBuffers(vertexBytes, indexBytes, current_))
        return false;
    vertexCapacity_ = vertexBytes;
    indexCapacity_ = indexBytes;
    vertexFree_ = MeshFreeList(vertexBytes);
    indexFree_ = MeshFreeList(indexBytes);
    records_.clear();
    retiredAllocations_.clear();
    retiredBuffers_.clear();
    pendingBuffers_.clear();
    nextId_ = 1;
    completedSerial_ = 0;
    return true;
}

void MeshBufferAllocator::shutdown() {
    // The version counts on and is not reset, so a binding cached before a shutdown cannot pass
    // for a current one after the next initialize.
    ++layoutVersion_;
    reclaimRetired();
    destroyAll(pendingBuffers_);
    // Destroys the pairs whatever their serial, so the GPU must have finished with them before
    // shutdown is called.
    destroyAll(retiredBuffers_);
    beforeGrowth_.reset();
    retiredAllocations_.clear();
    records_.clear();
    vertexFree_ = MeshFreeList();
    indexFree_ = MeshFreeList();
    destroyBufferPair(current_);
    current_ = {};
    completedSerial_ = 0;
    vertexCapacity_ = 0;
    indexCapacity_ = 0;
    // Cleared only after the buffers are gone: destroyBufferPair does nothing without a device.
    device_ = VK_NULL_HANDLE;
    physicalDevice_ = VK_NULL_HANDLE;
}

bool MeshBufferAllocator::allocate(std::uint64_t vertexBytes, std::uint64_t indexBytes,
                                   std::uint32_t vertexAlignment, AllocationHandle& out) {
    // Reset first, so that a failed request leaves an invalid handle and not the caller's old one.
    out = {};
    if (!current_.vertexBuffer || !current_.indexBuffer)
        return false;
    if (vertexBytes == 0 && indexBytes == 0)
        return true;
    const std::uint32_t alignment = vertexAlignment ? vertexAlignment : defaultVertexAlignment;
    const auto vertexOffset = vertexFree_.allocate(vertexBytes, alignment);
    if (!vertexOffset)
        return false;
    const auto indexOffset = indexFree_.allocate(indexBytes, indexAlignment);
    if (!indexOffset) {
        // A mesh gets both ranges or neither; without this the vertex range would be lost, as no
        // record names it yet.
        vertexFree_.free(*vertexOffset, vertexBytes);
        return false;
    }
    const std::uint64_t id = nextId_++;
    records_[id] = {*vertexOffset, vertexBytes, *indexOffset, indexBytes, alignment, 1, true};
    out = {id, 1, true};
    return true;
}

bool MeshBufferAllocator::resolve(const AllocationHandle& handle, AllocationBinding& out) const {
    if (!handle.valid || handle.id == 0)
        return false;
    // A released or undone allocation has no record, so its handle fails here instead of yielding
    // offsets that may belong to another mesh.
    const auto record = records_.find(handle.id);
    if (record == records_.end() || !record->second.live ||
        record->second.generation != handle.generation)
        return false;
    const AllocationRecord& r = record->second;
    out = {r.vertexOffset, r.vertexSize, r.indexOffset, r.indexSize};
    return true;
}

// Only queues the range: the handle still resolves, and the space stays taken, until
// reclaimRetired releases it.
void MeshBufferAllocator::retire(const AllocationHandle& handle, std::uint64_t serial) {
    if (handle.valid && handle.id != 0)
        retiredAllocations_.push_back({handle.id, handle.generation, serial});
}

bool MeshBufferAllocator::isPending(std::uint64_t serial) const {
    // With completedSerial_ at 7, serial 8 is pending, while 7 and 0 are not.
    return serial != 0 && serial > completedSerial_;
}

void MeshBufferAllocator::release(const RetiredAllocation& retired) {
    const auto record = records_.find(retired.id);
    // A handle retired twice finds no record the second time, so its range is not freed twice.
    if (record == records_.end() || !record->second.live ||
        record->second.generation != retired.generation)
        return;
    const AllocationRecord& r = record->second;
    vertexFree_.free(r.vertexOffset, r.vertexSize);
    indexFree_.free(r.indexOffset, r.indexSize);
    // Erased last, because r refers into the record.
    records_.erase(record);
}

void MeshBufferAllocator::reclaimRetired() {
    std::erase_if(retiredAllocations_, [this](const RetiredAllocation& retired) {
        if (isPending(retired.serial))
            return false;
        release(retired);
        return true;
    });
    std::erase_if(retiredBuffers_, [this](BufferPair& pair) {
        if (isPending(pair.serial))
            return false;
        destroyBufferPair(pair);
        return true;
    });
}

void MeshBufferAllocator::beginFrame(std::uint64_t completedSerial) {
    // A completed serial lower than one already seen must not make finished work pending again.
    completedSerial_ = std::max(completedSerial_, completedSerial);
    reclaimRetired();
}

// Until now the replaced pairs had no serial to wait for. With the frame submitted its copies will
// run, so the saved layout is dropped and the growth can no longer be undone.
void MeshBufferAllocator::finalizeFrame(std::uint64_t serial) {
    for (BufferPair& pair : pendingBuffers_) {
        pair.serial = serial;
        retiredBuffers_.push_back(pair);
    }
    pendingBuffers_.clear();
    beforeGrowth_.reset();
}

void MeshBufferAllocator::finalizeImmediate() {
    if (!beforeGrowth_)
        return;
    // The first replaced pair is the one the GPU holds valid data in; every
    // pair made since only ever received copies that will not run.
    const BufferPair original = pendingBuffers_.front();
    // Two growths in one frame, A to B to C, leave A and B pending and C current. A is taken out,
    // C is put in, B and C are destroyed, and A is current again.
    pendingBuffers_.erase(pendingBuffers_.begin());
    pendingBuffers_.push_back(current_);
    destroyAll(pendingBuffers_);
    current_ = original;
    ++layoutVersion_;
    // Ranges allocated after the frame's first growth vanish with the newer records. nextId_ is
    // not wound back, so their ids are not given to other meshes and their handles fail to
    // resolve.
    records_ = std::move(beforeGrowth_->records);
    vertexFree_ = std::move(beforeGrowth_->vertexFree);
    indexFree_ = std::move(beforeGrowth_->indexFree);
    vertexCapacity_ = beforeGrowth_->vertexCapacity;
    indexCapacity_ = beforeGrowth_->indexCapacity;
    beforeGrowth_.reset();
}

void MeshBufferAllocator::destroyAll(std::vector<BufferPair>& pairs) {
    for (BufferPair& pair : pairs)
        destroyBufferPair(pair);
    pairs.clear();
}

// Works in two phases. First the new buffers are made and every live range gets a place in them,
// and a failure there leaves the present layout as it was. Only then are the copies recorded and
// the records, free lists and capacities switched over.
bool MeshBufferAllocator::growAndMigrate(VkCommandBuffer commandBuffer,
                                         std::uint64_t requiredVertexBytes,
                                         std::uint64_t requiredIndexBytes) {
    if (!device_ || !commandBuffer)
        return false;
    std::uint64_t liveVertex = 0;
    std::uint64_t liveIndex = 0;
    // Room for every range's alignment gap, and the new range's.
    std::uint64_t vertexPadding = 0;
    std::uint64_t largestAlignment = defaultVertexAlignment;
    std::vector<std::uint64_t> ids;
    for (const auto& [id, record] : records_) {
        if (!record.live)
            continue;
        liveVertex += record.vertexSize;
        liveIndex += record.indexSize;
        vertexPadding += record.vertexAlignment;
        largestAlignment = std::max<std::uint64_t>(largestAlignment, record.vertexAlignment);
        ids.push_back(id);
    }
    // From 4194304 bytes, doubling gives 8388608. With two live ranges of 4000000 bytes together,
    // both aligned to 16, and 5000000 required, the sum is 9000000 + 32 + 16 = 9000048, which
    // wins.
    const std::uint64_t newVertex =
        std::max({2 * vertexCapacity_, minimumGrowthBytes,
                  liveVertex + requiredVertexBytes + vertexPadding + largestAlignment});
    const std::uint64_t newIndex = std::max(
        {2 * indexCapacity_, minimumGrowthBytes, liveIndex + requiredIndexBytes + indexAlignment});
    Debug::stream(Debug::Channel::UiTrace)
        << "[ui-trace:mesh-buffer-grow] vertex=" << vertexCapacity_ << "->" << newVertex
        << " index=" << indexCapacity_ << "->" << newIndex << " liveVertex=" << liveVertex
        << " liveIndex=" << liveIndex << " requiredVertex=" << requiredVertexBytes
        << " requiredIndex=" << requiredIndexBytes << std::endl;
    BufferPair grown;
    if (!createDeviceBuffers(newVertex, newIndex, grown))
        return false;
    MeshFreeList vertexFree(newVertex);
    MeshFreeList indexFree(newIndex);
    // Places the ranges in their present vertex order, not in the arbitrary order of the hash map.
    std::sort(ids.begin(), ids.end(), [this](std::uint64_t a, std::uint64_t b) {
        return records_.at(a).vertexOffset < records_.at(b).vertexOffset;
    });
    std::vector<AllocationBinding> moved;
    moved.reserve(ids.size());
    for (const std::uint64_t id : ids) {
        const AllocationRecord& record = records_.at(id);
        // A range keeps its alignment: draws address it in whole vertices.
        const auto vertexOffset = vertexFree.allocate(record.vertexSize, record.vertexAlignment);
        const auto indexOffset = indexFree.allocate(record.indexSize, indexAlignment);
        if (!vertexOffset || !indexOffset) {
            destroyBufferPair(grown);
            return false;
        }
        moved.push_back({*vertexOffset, record.vertexSize, *indexOffset, record.indexSize});
    }
    // Saved only at the frame's first growth: a second one must not replace the layout whose
    // buffers hold the data if the frame never runs.
    if (!beforeGrowth_)
        beforeGrowth_ = Layout{records_, vertexFree_, indexFree_, vertexCapacity_, indexCapacity_};
    recordMigrationBarrier(commandBuffer);
    std::vector<VkBufferCopy> vertexCopies;
    std::vector<VkBufferCopy> indexCopies;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        AllocationRecord& record = records_.at(ids[i]);
        // Vulkan does not allow a copy region of size 0, and a mesh may lack vertices or indices.
        // The region must also be built before the record's offsets change below, since it reads
        // the old ones as its source.
        if (record.vertexSize > 0)
            vertexCopies.push_back({record.vertexOffset, moved[i].vertexOffset, record.vertexSize});
        if (record.indexSize > 0)
            indexCopies.push_back({record.indexOffset, moved[i].indexOffset, record.indexSize});
        record.vertexOffset = moved[i].vertexOffset;
        record.indexOffset = moved[i].indexOffset;
    }
    if (!vertexCopies.empty())
        vkCmdCopyBuffer(commandBuffer, current_.vertexBuffer, grown.vertexBuffer,
                        static_cast<std::uint32_t>(vertexCopies.size()), vertexCopies.data());
    if (!indexCopies.empty())
        vkCmdCopyBuffer(commandBuffer, current_.indexBuffer, grown.indexBuffer,
                        static_cast<std::uint32_t>(indexCopies.size()), indexCopies.data());
    // The copies just recorded read from the old pair, so it has to outlive the frame.
    if (current_.vertexBuffer || current_.indexBuffer)
        pendingBuffers_.push_back(current_);
    current_ = grown;
    ++layoutVersion_;
    vertexCapacity_ = newVertex;
    indexCapacity_ = newIndex;
    vertexFree_ = std::move(vertexFree);
    indexFree_ = std::move(indexFree);
    return true;
}

void MeshBufferAllocator::recordMigrationBarrier(VkCommandBuffer commandBuffer) const {
    // Uploads recorded earlier in this command buffer wrote into the current
    // buffers; the migration copies read them.
    std::array<VkBufferMemoryBarrier, 2> barriers{};
    const std::array<VkBuffer, 2> buffers{current_.vertexBuffer, current_.indexBuffer};
    for (std::size_t i = 0; i < barriers.size(); ++i) {
        barriers[i].sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
        barriers[i].srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        barriers[i].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        // No change of queue family ownership; the barrier only orders memory access.
        barriers[i].srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barriers[i].dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barriers[i].buffer = buffers[i];
        barriers[i].size = VK_WHOLE_SIZE;
    }
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr,
                         static_cast<std::uint32_t>(barriers.size()), barriers.data(), 0, nullptr);
}

bool MeshBufferAllocator::createDeviceBuffers(std::uint64_t vertexBytes, std::uint64_t indexBytes,
                                              BufferPair& out) {
    // Built in a local, so that `out` changes only when both buffers exist; a half-made pair is
    // destroyed.
    BufferPair made;
    const auto create = [this](std::uint64_t bytes, VkBufferUsageFlags usage, VkBuffer& buffer,
                               VkDeviceMemory& memory) {
        return DeviceMemory::createBuffer(device_, physicalDevice_, bytes, transfers | usage,
                                          VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, buffer, memory);
    };
    if (!create(vertexBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, made.vertexBuffer,
                made.vertexMemory) ||
        !create(indexBytes, VK_BUFFER_USAGE_INDEX_BUFFER_BIT, made.indexBuffer, made.indexMemory)) {
        destroyBufferPair(made);
        return false;
    }
    out = made;
    return true;
}

void MeshBufferAllocator::destroyBufferPair(BufferPair& pair) {
    if (!device_)
        return;
    DeviceMemory::destroyBuffer(device_, pair.vertexBuffer, pair.vertexMemory);
    DeviceMemory::destroyBuffer(device_, pair.indexBuffer, pair.indexMemory);
    pair = {};
}

} // namespace Vorel
