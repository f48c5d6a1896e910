/*
 * Streams changed model geometry into device buffers, frame by frame. A frame runs beginFrame,
 * then recordUploads, then endFrame with the submission's serial, or finalizeImmediate when the
 * copies will not run. Recording first visits the requests to find the models that need work,
 * sizes the staging arena for all of them, then stages them one by one and batches their copy
 * regions, closing with a barrier. Model records point at ranges kept by the content index, and
 * ranges and arenas given up during a frame are queued until endFrame supplies a serial for them.
 */
#include "renderer/MeshUploadManager.h"

#include "renderer/DeviceMemory.h"
#include "renderer/MeshFreeList.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <tuple>

namespace Vorel {
namespace {

constexpr std::uint64_t defaultVertexStaging = 2097152;
constexpr std::uint64_t defaultIndexStaging = 1048576;
constexpr std::uint64_t vertexAlignment = 16;
constexpr std::uint64_t indexAlignment = 2;
// Device ranges start at whole vertices, so that every mesh is drawn from
// the buffers bound once, by its first vertex and first index.
constexpr std::uint32_t rangeAlignment = sizeof(vkr::Vertex);

std::uint64_t vertexBytesOf(const vkr::Model& model) {
    return model.vertices.size() * sizeof(vkr::Vertex);
}

std::uint64_t indexBytesOf(const vkr::Model& model) {
    return model.indices.size() * sizeof(std::uint16_t);
}

// Adds `bytes` at the next aligned offset after `used`; false on overflow.
bool reserve(std::uint64_t& used, std::uint64_t alignment, std::uint64_t bytes) {
    // Rounding and adding can each overflow, so both are tested before the total changes. With 20
    // used, alignment 16 and 100 bytes, the range starts at 32 and the total becomes 132.
    const auto aligned = MeshFreeList::alignUp(used, alignment);
    if (!aligned || *aligned > UINT64_MAX - bytes)
        return false;
    used = *aligned + bytes;
    return true;
}

std::uint64_t nextManagerIdentity() {
    static std::atomic<std::uint64_t> counter{0};
    // The first identity is 1, so a hint holding 0 matches no manager. Relaxed order is enough,
    // since only uniqueness matters and no other data is published through the counter.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

MeshUploadManager::MeshUploadManager()
    : identity_(nextManagerIdentity()) {}

bool MeshUploadManager::initialize(VkDevice device, VkPhysicalDevice physicalDevice,
                                   MeshBufferAllocator* allocator, std::uint32_t frameCount,
                                   std::uint64_t vertexStagingBytes,
                                   std::uint64_t indexStagingBytes) {
    // A repeated call starts from nothing; the old arenas must be destroyed with the old device,
    // before it is overwritten below.
    shutdown();
    if (!allocator || frameCount == 0)
        return false;
    device_ = device;
    physicalDevice_ = physicalDevice;
    allocator_ = allocator;
    const std::uint64_t vertexBytes =
        vertexStagingBytes ? vertexStagingBytes : defaultVertexStaging;
    const std::uint64_t indexBytes = indexStagingBytes ? indexStagingBytes : defaultIndexStaging;
    arenas_.resize(frameCount);
    for (FrameArena& arena : arenas_) {
        // createArena assigns the arena only on success, so shutdown finds each one either
        // complete or still empty.
        if (!createArena(arena, vertexBytes, indexBytes)) {
            shutdown();
            return false;
        }
    }
    return true;
}

void MeshUploadManager::shutdown() {
    // Comes first because it needs the allocator, the saved flags and the content index, all of
    // which are still in place here. The arenas below are destroyed without looking at serials, so
    // the device must have finished with their copies before shutdown is called.
    finalizeImmediate();
    for (RetiredArena& retired : retiredArenas_)
        destroyArena(retired.arena);
    retiredArenas_.clear();
    for (FrameArena& arena : arenas_)
        destroyArena(arena);
    arenas_.clear();
    states_.clear();
    contents_.clear();
    // Models may still carry hints pointing at the records just cleared; the new epoch stops
    // findState from following them.
    ++statesEpoch_;
    visits_.clear();
    modelsVisited_ = 0;
    handlesToRetire_.clear();
    clearedThisFrame_.clear();
    allocator_ = nullptr;
    currentArena_ = 0;
    uploadsRecorded_ = false;
    completedSerial_ = 0;
    // destroyArena does nothing without a device, so this is reset only after the arenas are gone.
    device_ = VK_NULL_HANDLE;
    physicalDevice_ = VK_NULL_HANDLE;
}

void MeshUploadManager::beginFrame(std::uint32_t frameIndex, std::uint64_t completedSerial) {
    uploadsRecorded_ = false;
    // The completed serial never moves backwards within a session, even when an older value is
    // passed in.
    completedSerial_ = std::max(completedSerial_, completedSerial);
    reclaimRetiredArenas();
    if (arenas_.empty())
        return;
    // Frame indices wrap: with 3 arenas, index 7 uses arena 1. Resetting the used counts lets new
    // data overwrite the old staging bytes, so the submission that last read this arena must have
    // completed before the frame begins.
    currentArena_ = frameIndex % arenas_.size();
    arenas_[currentArena_].vertexUsed = 0;
    arenas_[currentArena_].indexUsed = 0;
}

RecordedMeshUploads MeshUploadManager::recordUploads(const std::vector<UploadRequest>& requests,
                                                     VkCommandBuffer commandBuffer) {
    // The guard is made even when recording fails, since a partial recording may already have
    // cleared flags and given up ranges.
    return {*this, recordAll(requests, commandBuffer)};
}

bool MeshUploadManager::recordAll(const std::vector<UploadRequest>& requests,
                                  VkCommandBuffer commandBuffer) {
    if (!allocator_ || arenas_.empty() || !commandBuffer)
        return false;
    visitRequests(requests);
    // Has to follow the visit, which stamps the drawn records and refreshes their owners. The
    // pointers in visits_ stay valid, because stamped records are not dropped and erasing from an
    // unordered_map does not move the others.
    sweepExpiredOwners();
    std::uint64_t vertexBytes = 0;
    std::uint64_t indexBytes = 0;
    // The arena grows before any region is noted. recordPendingCopies takes the source buffer from
    // the arena when it runs, so replacing the arena midway would pair noted offsets with the
    // wrong buffer.
    if (!plan(vertexBytes, indexBytes) ||
        !ensureArenaCapacity(arenas_[currentArena_], vertexBytes, indexBytes))
        return false;
    bool vertexCopied = false;
    bool indexCopied = false;
    for (const Visit& visit : visits_) {
        if (!recordModel(visit, commandBuffer, vertexCopied, indexCopied)) {
            // Regions noted before the failure are still recorded, which also empties the lists,
            // so none of them carries over into a later call that uses another arena.
            recordPendingCopies(commandBuffer);
            recordUploadBarrier(commandBuffer, vertexCopied, indexCopied);
            return false;
        }
    }
    recordPendingCopies(commandBuffer);
    recordUploadBarrier(commandBuffer, vertexCopied, indexCopied);
    uploadsRecorded_ = vertexCopied || indexCopied;
    return true;
}

// Source and destination buffers are read at this moment, so this must run before the device
// buffers that the noted offsets refer to are replaced.
void MeshUploadManager::recordPendingCopies(VkCommandBuffer commandBuffer) {
    const FrameArena& arena = arenas_[currentArena_];
    if (!vertexCopies_.empty())
        vkCmdCopyBuffer(commandBuffer, arena.vertexBuffer, allocator_->vertexBuffer(),
                        static_cast<std::uint32_t>(vertexCopies_.size()), vertexCopies_.data());
    if (!indexCopies_.empty())
        vkCmdCopyBuffer(commandBuffer, arena.indexBuffer, allocator_->indexBuffer(),
                        static_cast<std::uint32_t>(indexCopies_.size()), indexCopies_.data());
    vertexCopies_.clear();
    indexCopies_.clear();
}

void MeshUploadManager::sweepExpiredOwners() {
    // A model drawn in this frame has a living owner (its request holds it,
    // and the visit left a record of a dead one afresh): when every record
    // was drawn, there is nothing to look at.
    if (states_.size() == modelsVisited_)
        return;
    const std::size_t dropped = std::erase_if(states_, [this](const auto& entry) {
        const ModelState& state = entry.second;
        // A record without a tracked owner stays, since nothing here can tell whether its model is
        // still alive.
        if (state.lastVisit == visitCount_ || !state.tracksOwner || !state.owner.expired())
            return false;
        if (state.range)
            leaveRange(*state.range);
        return true;
    });
    // Hints hold raw record pointers, and one dropped record voids them all. The next lookup of a
    // surviving model goes through the map once and leaves a fresh hint.
    if (dropped != 0)
        ++statesEpoch_;
}

void MeshUploadManager::leaveHint(const vkr::Model& model, const ModelState& state) const {
    // The stored address survives later insertions, as an unordered_map keeps its elements in
    // place when it rehashes. Only dropping records makes it stale, and that raises the epoch.
    model.uploadStateHint = {identity_, statesEpoch_,
                             const_cast<void*>(static_cast<const void*>(&state))};
}

const MeshUploadManager::ModelState*
MeshUploadManager::lookUpState(const vkr::Model& model) const {
    const auto found = states_.find(&model);
    if (found == states_.end())
        return nullptr;
    leaveHint(model, found->second);
    return &found->second;
}

MeshUploadManager::ModelState& MeshUploadManager::stateOf(const vkr::Model& model) {
    // Casting const away is valid because the records live in this manager's own non-const map.
    if (const ModelState* state = findState(model))
        return const_cast<ModelState&>(*state);
    ModelState& state = states_[&model];
    // findState compares this pointer with the model asked for, so a hint to the record is useful
    // only once it is set.
    state.model = &model;
    leaveHint(model, state);
    return state;
}

const MeshBufferAllocator::AllocationBinding*
MeshUploadManager::resolveRanges(const ModelState& state) const {
    // Needs a range, which rangesOf checks before calling. The version is stored only after
    // success, so a failed resolve is tried again at the next request.
    if (!allocator_->resolve(state.range->allocation(), state.ranges))
        return nullptr;
    state.resolvedVersion = allocator_->layoutVersion();
    return &state.ranges;
}

bool MeshUploadManager::usableAllocation(const ModelState& state, const vkr::Model& model) const {
    const MeshBufferAllocator::AllocationBinding* ranges = rangesOf(state);
    // Larger is good enough: a mesh that shrinks from 300 to 200 indices needs 400 bytes and still
    // fits its range of 600.
    return ranges && ranges->vertexSize >= vertexBytesOf(model) &&
           ranges->indexSize >= indexBytesOf(model);
}

bool MeshUploadManager::dirty(const vkr::Model& model) {
    return model.cacheInvalid || model.indexCacheInvalid || model.cacheDestroy;
}

MeshUploadManager::UploadNeeds MeshUploadManager::needsFor(const vkr::Model& model, bool usable) {
    if (!usable)
        return {true, true};
    // With a usable range, a model that has only indexCacheInvalid set gets {false, true}, so its
    // vertices are neither staged nor copied. cacheDestroy forces both.
    return {model.cacheInvalid || model.cacheDestroy,
            model.indexCacheInvalid || model.cacheDestroy};
}

void MeshUploadManager::visitRequests(const std::vector<UploadRequest>& requests) {
    // A new number makes all stored stamps old at once, with no pass to reset them. It is raised
    // before use, so a fresh record with stamp 0 counts as unseen.
    ++visitCount_;
    visits_.clear();
    modelsVisited_ = 0;
    for (const UploadRequest& request : requests) {
        if (!request.model)
            continue;
        ModelState& state = stateOf(*request.model);
        // Repeated requests for one model count as one, and the first of them supplies the owner.
        if (state.lastVisit == visitCount_)
            continue;
        state.lastVisit = visitCount_;
        ++modelsVisited_;
        // Must precede the test below: it may take the range from a record whose model died, which
        // makes a clean new model at the same address count as needing an upload.
        adoptOwner(state, request);
        // The visit keeps a pointer into the caller's requests, so these must stay unchanged until
        // recording ends.
        if (dirty(*request.model) || !usableAllocation(state, *request.model))
            visits_.push_back({&request, &state});
    }
}

void MeshUploadManager::adoptOwner(ModelState& state, const UploadRequest& request) {
    // Two owners are the same when neither orders before the other. That compares control blocks,
    // not addresses, so a new model placed at a dead one's address under a new shared_ptr does not
    // match.
    const bool hasOwner = request.hasOwner();
    // The same owner again is the common case: no reference-count traffic.
    if (hasOwner && state.tracksOwner && !state.owner.owner_before(*request.owner) &&
        !request.owner->owner_before(state.owner))
        return;
    // A record whose owner is gone was its model's, which died: the model
    // now at that address starts afresh, as if the record had been dropped.
    if (state.tracksOwner && state.owner.expired()) {
        if (state.range)
            giveUpAllocation(state);
        state.owner.reset();
        state.tracksOwner = false;
    }
    // A request without an owner leaves a living tracked owner in place.
    if (hasOwner) {
        state.owner = *request.owner;
        state.tracksOwner = true;
    }
}

bool MeshUploadManager::plan(std::uint64_t& vertexBytes, std::uint64_t& indexBytes) const {
    // Starting from what is already used lets a second recording in the same frame append to the
    // first. The result is an upper bound: recordModel walks the same visits in the same order
    // with the same alignments, and whatever it skips only lowers the offsets.
    vertexBytes = arenas_[currentArena_].vertexUsed;
    indexBytes = arenas_[currentArena_].indexUsed;
    for (const Visit& visit : visits_) {
        const vkr::Model& model = *visit.request->model;
        const std::uint64_t vb = vertexBytesOf(model);
        const std::uint64_t ib = indexBytesOf(model);
        if (vb == 0 || ib == 0)
            continue;
        // Both in full: a model may have to leave a range that became shared.
        if (!reserve(vertexBytes, vertexAlignment, vb) || !reserve(indexBytes, indexAlignment, ib))
            return false;
    }
    return true;
}

bool MeshUploadManager::recordModel(const Visit& visit, VkCommandBuffer commandBuffer,
                                    bool& vertexCopied, bool& indexCopied) {
    const UploadRequest& request = *visit.request;
    vkr::Model& model = *request.model;
    ModelState& state = *visit.state;
    const bool usable = usableAllocation(state, model);
    // An unusable range is stale, does not resolve or is too small. It is left now, so that the
    // steps below see either a usable range or none.
    if (state.range && !usable)
        giveUpAllocation(state);
    UploadNeeds needs = needsFor(model, usable);
    if (!needs.vertices && !needs.indices)
        return true;
    const std::uint64_t vb = vertexBytesOf(model);
    const std::uint64_t ib = indexBytesOf(model);
    if (vb == 0 || ib == 0) {
        // Empty geometry gives up its device ranges and is not drawn.
        if (state.range)
            giveUpAllocation(state);
        clearFlags(request);
        return true;
    }
    const MeshContentIndex::Key key = contents_.keyOf(model);
    // A model marked dirty without a real change, or changed to content that is already resident,
    // ends here without staging or copying.
    if (drawsResidentContent(state, key, model)) {
        clearFlags(request);
        return true;
    }
    // The call above may have left a shared range. A new range holds none of this model's data, so
    // both streams are needed even if just one was marked.
    if (!state.range)
        needs = {true, true};
    FrameArena& arena = arenas_[currentArena_];
    StagingOffsets staging;
    // A stream that is not needed asks for 0 bytes, and its offset is then not used.
    if (!allocateStaging(arena, needs.vertices ? vb : 0, needs.indices ? ib : 0, staging))
        return false;
    // The staging memory is host-coherent, so these writes need no explicit flush before
    // submission.
    if (needs.vertices)
        std::memcpy(arena.vertexMapping + staging.vertex, model.vertices.data(), vb);
    if (needs.indices)
        std::memcpy(arena.indexMapping + staging.index, model.indices.data(), ib);
    // A range that is still held here belongs to this model alone, as drawsResidentContent has
    // left any shared one. Rewriting it therefore disturbs no other model.
    if (state.range)
        contents_.rewrite(*state.range, key, model);
    else if (!allocateRange(state, key, model, commandBuffer))
        return false;
    // Resolved only after allocation, since a model that had no range gets its device offsets
    // there.
    const MeshBufferAllocator::AllocationBinding* ranges = rangesOf(state);
    if (!ranges)
        return false;
    if (needs.vertices) {
        vertexCopies_.push_back({staging.vertex, ranges->vertexOffset, vb});
        vertexCopied = true;
    }
    if (needs.indices) {
        indexCopies_.push_back({staging.index, ranges->indexOffset, ib});
        indexCopied = true;
    }
    // Clearing comes last, so the failing returns above leave the model dirty and it is tried
    // again in a later recording.
    clearFlags(request);
    return true;
}

// Suppose A and B share a range and A changes. If another range already holds A's new content, A
// moves to it and the result is true. If none does, A leaves the shared range and the result is
// false, so the caller allocates. Had A been alone in its range, it would keep it and the caller
// would rewrite it.
bool MeshUploadManager::drawsResidentContent(ModelState& state, const MeshContentIndex::Key& key,
                                             const vkr::Model& model) {
    if (state.range && contents_.holds(*state.range, key, model))
        return true;
    if (MeshContentIndex::Range* shared = contents_.share(key, model)) {
        if (state.range)
            giveUpAllocation(state);
        useRange(state, shared);
        return true;
    }
    // Other models still draw the range's old content.
    if (state.range && !contents_.exclusive(*state.range))
        giveUpAllocation(state);
    return false;
}

bool MeshUploadManager::allocateRange(ModelState& state, const MeshContentIndex::Key& key,
                                      const vkr::Model& model, VkCommandBuffer commandBuffer) {
    const std::uint64_t vb = vertexBytesOf(model);
    const std::uint64_t ib = indexBytesOf(model);
    MeshBufferAllocator::AllocationHandle handle;
    if (!allocator_->allocate(vb, ib, rangeAlignment, handle)) {
        // The copies so far target the buffers that growing replaces: they
        // go first, and the migration carries their data over.
        recordPendingCopies(commandBuffer);
        // Allocation is tried once more after growing. A second failure leaves the record without
        // a range and the model's flags still set.
        if (!allocator_->growAndMigrate(commandBuffer, vb, ib) ||
            !allocator_->allocate(vb, ib, rangeAlignment, handle))
            return false;
    }
    useRange(state, contents_.add(handle, key, model));
    return true;
}

void MeshUploadManager::useRange(ModelState& state, MeshContentIndex::Range* range) {
    state.range = range;
    // The cached offsets belong to the previous range. The layout version may not have changed
    // since, so without this reset rangesOf would return them for the new range.
    state.resolvedVersion.reset();
}

void MeshUploadManager::giveUpAllocation(ModelState& state) {
    // The range is dereferenced without a test, so callers check that there is one first.
    leaveRange(*state.range);
    state.range = nullptr;
    state.resolvedVersion.reset();
}

void MeshUploadManager::leaveRange(MeshContentIndex::Range& range) {
    // The handle is queued because the serial it must wait for is known only in endFrame; frames
    // submitted earlier may still be drawing from the range.
    if (const auto retired = contents_.leave(range))
        handlesToRetire_.push_back(*retired);
}

void MeshUploadManager::clearFlags(const UploadRequest& request) {
    vkr::Model& model = *request.model;
    const bool hasOwner = request.hasOwner();
    // The flags are saved before they are cleared, so finalizeImmediate can bring back the ones
    // that were set. The weak owner does not prolong the model's life, and hasOwner tells an
    // expired owner from one that was never given.
    clearedThisFrame_.push_back({&model,
                                 hasOwner ? std::weak_ptr<vkr::Model>(*request.owner)
                                          : std::weak_ptr<vkr::Model>(),
                                 hasOwner, model.cacheInvalid, model.indexCacheInvalid,
                                 model.cacheDestroy});
    model.cacheInvalid = false;
    model.indexCacheInvalid = false;
    model.cacheDestroy = false;
}

void MeshUploadManager::recordUploadBarrier(VkCommandBuffer commandBuffer, bool vertexCopied,
                                            bool indexCopied) const {
    std::array<VkBufferMemoryBarrier, 2> barriers{};
    std::uint32_t count = 0;
    const auto add = [&barriers, &count](VkBuffer buffer, VkAccessFlags access) {
        VkBufferMemoryBarrier barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
        barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        barrier.dstAccessMask = access;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer;
        // Covering the whole buffer lets one barrier stand for all its copy regions. The handles
        // are read after the models were recorded, so if the buffers grew on the way, the barrier
        // names the new ones.
        barrier.size = VK_WHOLE_SIZE;
        barriers[count++] = barrier;
    };
    if (vertexCopied)
        add(allocator_->vertexBuffer(), VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT);
    if (indexCopied)
        add(allocator_->indexBuffer(), VK_ACCESS_INDEX_READ_BIT);
    if (count == 0)
        return;
    // The vertex input stage covers both index and attribute reads, so one call serves both
    // buffers. When only indices were copied, count is 1 and the second array entry is ignored.
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, 0, 0, nullptr, count,
                         barriers.data(), 0, nullptr);
}

bool MeshUploadManager::bindingFor(const vkr::Model& model, DrawBinding& out) const {
    const ModelState* state = findState(model);
    // rangesOf uses the allocator without a test, so it is checked here.
    const MeshBufferAllocator::AllocationBinding* ranges =
        state && allocator_ ? rangesOf(*state) : nullptr;
    if (!ranges)
        return false;
    // With a 32-byte vertex, for example, a vertex offset of 96 gives first vertex 3, and an index
    // offset of 96 gives first index 48. The index count is read from the model now, so its
    // indices must not have changed since the upload.
    out = {allocator_->vertexBuffer(),
           ranges->vertexOffset,
           allocator_->indexBuffer(),
           ranges->indexOffset,
           static_cast<std::uint32_t>(model.indices.size()),
           static_cast<std::int32_t>(ranges->vertexOffset / rangeAlignment),
           static_cast<std::uint32_t>(ranges->indexOffset / sizeof(std::uint16_t))};
    return true;
}

void MeshUploadManager::endFrame(std::uint64_t serial) {
    // An arena replaced during the frame may be the source of copies in this very submission, so
    // it waits for this serial before reclaimRetiredArenas destroys it.
    for (FrameArena& arena : pendingArenas_)
        retiredArenas_.push_back({arena, serial});
    pendingArenas_.clear();
    if (allocator_) {
        for (const auto& handle : handlesToRetire_)
            allocator_->retire(handle, serial);
        allocator_->finalizeFrame(serial);
    }
    handlesToRetire_.clear();
    // The copies are on their way, so the saved flags are dropped; otherwise a later
    // finalizeImmediate, such as the one in shutdown, would mark these models dirty again.
    clearedThisFrame_.clear();
    contents_.commitFrame();
}

void MeshUploadManager::finalizeImmediate() {
    // Only the dropped copies could still refer to these arenas, as earlier submissions using
    // their slot had to be complete before the frame began. They can go without waiting for a
    // serial.
    for (FrameArena& arena : pendingArenas_)
        destroyArena(arena);
    pendingArenas_.clear();
    // The copies never run: every model this frame cleaned is dirty again.
    for (const ClearedFlags& cleared : clearedThisFrame_) {
        // Locking keeps the model alive while its flags are written. If a tracked owner is gone,
        // the raw pointer dangles and the entry is skipped; a model without an owner must be kept
        // alive by its holder until the frame is settled.
        const std::shared_ptr<vkr::Model> owner = cleared.owner.lock();
        if (cleared.hasOwner && !owner)
            continue;
        vkr::Model& model = *cleared.model;
        // Combining with the present value keeps a flag that was set again after recording.
        model.cacheInvalid = model.cacheInvalid || cleared.cacheInvalid;
        model.indexCacheInvalid = model.indexCacheInvalid || cleared.indexCacheInvalid;
        model.cacheDestroy = model.cacheDestroy || cleared.cacheDestroy;
    }
    clearedThisFrame_.clear();
    contents_.undoFrame();
    if (allocator_)
        allocator_->finalizeImmediate();
}

bool MeshUploadManager::createArena(FrameArena& arena, std::uint64_t vertexBytes,
                                    std::uint64_t indexBytes) {
    // Built aside, so a failure leaves the existing arena and its capacities as they were.
    FrameArena made;
    made.vertexCapacity = vertexBytes;
    made.indexCapacity = indexBytes;
    if (!createStagingBuffer(vertexBytes, made.vertexBuffer, made.vertexMemory,
                             made.vertexMapping) ||
        !createStagingBuffer(indexBytes, made.indexBuffer, made.indexMemory, made.indexMapping)) {
        destroyArena(made);
        return false;
    }
    // The old buffers may hold data for copies recorded earlier in this frame, so they are queued
    // rather than destroyed. During initialize the arena is empty and nothing is queued.
    if (arena.vertexBuffer || arena.indexBuffer)
        pendingArenas_.push_back(arena);
    arena = made;
    return true;
}

bool MeshUploadManager::createStagingBuffer(std::uint64_t bytes, VkBuffer& buffer,
                                            VkDeviceMemory& memory, std::uint8_t*& mapping) {
    void* mapped = nullptr;
    // If mapping fails, the buffer and memory already exist; createArena releases them through
    // destroyArena, which skips the unmap as the mapping is still null.
    if (!DeviceMemory::createBuffer(
            device_, physicalDevice_, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, buffer,
            memory) ||
        vkMapMemory(device_, memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS)
        return false;
    mapping = static_cast<std::uint8_t*>(mapped);
    return true;
}

void MeshUploadManager::destroyArena(FrameArena& arena) {
    if (!device_)
        return;
    for (auto [buffer, memory, mapping] :
         {std::tuple{arena.vertexBuffer, arena.vertexMemory, arena.vertexMapping},
          std::tuple{arena.indexBuffer, arena.indexMemory, arena.indexMapping}}) {
        if (mapping)
            vkUnmapMemory(device_, memory);
        DeviceMemory::destroyBuffer(device_, buffer, memory);
    }
    // The loop works on copies of the handles, so this reset is what makes the arena empty and
    // keeps a later call from releasing them twice.
    arena = {};
}

bool MeshUploadManager::ensureArenaCapacity(FrameArena& arena, std::uint64_t neededVertex,
                                            std::uint64_t neededIndex) {
    if (arena.vertexCapacity >= neededVertex && arena.indexCapacity >= neededIndex)
        return true;
    // Both buffers are replaced even if just one is short, and each at least doubles so that
    // growth stays rare. With 2 MiB of vertices and 1 MiB of indices, a need for 3 MiB of vertices
    // gives 4 and 2 MiB, and a need for 5 MiB gives 5 and 2 MiB.
    return createArena(arena,
                       std::max({2 * arena.vertexCapacity, neededVertex, defaultVertexStaging}),
                       std::max({2 * arena.indexCapacity, neededIndex, defaultIndexStaging}));
}

bool MeshUploadManager::allocateStaging(FrameArena& arena, std::uint64_t vertexBytes,
                                        std::uint64_t indexBytes, StagingOffsets& offsets) {
    const auto vertexOffset = MeshFreeList::alignUp(arena.vertexUsed, vertexAlignment);
    const auto indexOffset = MeshFreeList::alignUp(arena.indexUsed, indexAlignment);
    // Offsets are compared with the capacities first, so the subtractions cannot wrap. Both
    // streams are tested before either count moves, so a failed call takes no space.
    if (!vertexOffset || !indexOffset || *vertexOffset > arena.vertexCapacity ||
        *indexOffset > arena.indexCapacity || arena.vertexCapacity - *vertexOffset < vertexBytes ||
        arena.indexCapacity - *indexOffset < indexBytes)
        return false;
    arena.vertexUsed = *vertexOffset + vertexBytes;
    arena.indexUsed = *indexOffset + indexBytes;
    offsets = {*vertexOffset, *indexOffset};
    return true;
}

void MeshUploadManager::reclaimRetiredArenas() {
    std::erase_if(retiredArenas_, [this](RetiredArena& retired) {
        // Serial 0 is not waited for. An arena tagged 5 stays while the completed serial is 4 and
        // goes once it reaches 5.
        if (retired.serial != 0 && retired.serial > completedSerial_)
            return false;
        destroyArena(retired.arena);
        return true;
    });
}

} // namespace Vorel
