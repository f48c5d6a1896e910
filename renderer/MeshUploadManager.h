#pragma once

#include "renderer/MeshBufferAllocator.h"
#include "renderer/MeshContentIndex.h"
#include "renderer/Model.h"
#include "renderer/RecordedMeshUploads.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Vorel {

// Moves changed meshes to the GPU: stages them in a host-visible arena of the
// current frame, keeps a device range per content in the allocator (models
// of the same content share it, so that their draws can be one instanced
// draw) and records the copies (and one barrier) into the frame's command
// buffer. A model that changes leaves a range it shares for one of its new
// content; one that has its range alone rewrites it in place. Uploads
// count only once the submission carrying them is committed through the
// guard that recording returns: a recording or submission that fails leaves
// its models dirty. Process thread only.
class MeshUploadManager {
public:
    struct UploadRequest {
        vkr::Model* model = nullptr;
        // The model's shared owner when the caller has one (null or empty
        // otherwise: its holder keeps it alive by other means); read only
        // during the call.
        const std::shared_ptr<vkr::Model>* owner = nullptr;

        bool hasOwner() const { return owner && *owner; }
    };
    struct DrawBinding {
        VkBuffer vertexBuffer = VK_NULL_HANDLE;
        std::uint64_t vertexOffset = 0;
        VkBuffer indexBuffer = VK_NULL_HANDLE;
        std::uint64_t indexOffset = 0;
        std::uint32_t indexCount = 0;
        // The offsets in whole vertices and indices, for drawing from the
        // buffers bound at offset 0.
        std::int32_t firstVertex = 0;
        std::uint32_t firstIndex = 0;
    };

    MeshUploadManager();
    MeshUploadManager(const MeshUploadManager&) = delete;
    MeshUploadManager& operator=(const MeshUploadManager&) = delete;

    // 0 bytes means the defaults (2 MiB of vertex and 1 MiB of index staging).
    bool initialize(VkDevice device, VkPhysicalDevice physicalDevice,
                    MeshBufferAllocator* allocator, std::uint32_t frameCount,
                    std::uint64_t vertexStagingBytes, std::uint64_t indexStagingBytes);
    void shutdown();

    void beginFrame(std::uint32_t frameIndex, std::uint64_t completedSerial);
    // Records the uploads the requests need into the command buffer; they
    // are undone unless the returned guard is committed.
    [[nodiscard]] RecordedMeshUploads recordUploads(const std::vector<UploadRequest>& requests,
                                                    VkCommandBuffer commandBuffer);
    // Where the model's mesh is drawn from; false (and `out` left as it
    // was) when it has no device copy to draw.
    bool bindingFor(const vkr::Model& model, DrawBinding& out) const;

    bool uploadsRecorded() const { return uploadsRecorded_; }

private:
    friend class RecordedMeshUploads;

    bool recordAll(const std::vector<UploadRequest>& requests, VkCommandBuffer commandBuffer);
    // The command buffer holding the recorded copies was submitted with `serial`.
    void endFrame(std::uint64_t serial);
    // The recorded copies will never run: the models become dirty again, the
    // allocator undoes the frame's growth, and the ranges given up in the
    // frame wait for the next submitted frame.
    void finalizeImmediate();

    struct FrameArena {
        VkBuffer vertexBuffer = VK_NULL_HANDLE;
        VkDeviceMemory vertexMemory = VK_NULL_HANDLE;
        std::uint8_t* vertexMapping = nullptr;
        std::uint64_t vertexCapacity = 0;
        std::uint64_t vertexUsed = 0;
        VkBuffer indexBuffer = VK_NULL_HANDLE;
        VkDeviceMemory indexMemory = VK_NULL_HANDLE;
        std::uint8_t* indexMapping = nullptr;
        std::uint64_t indexCapacity = 0;
        std::uint64_t indexUsed = 0;
    };
    struct RetiredArena {
        FrameArena arena;
        std::uint64_t serial;
    };
    struct ModelState {
        const vkr::Model* model = nullptr;
        // The range the model draws from; null when it has none.
        MeshContentIndex::Range* range = nullptr;
        std::weak_ptr<vkr::Model> owner;
        bool tracksOwner = false;
        // The recordUploads call that last saw the model, to skip repeats.
        std::uint64_t lastVisit = 0;
        // The allocation's ranges as resolved under the allocator's layout
        // version `resolvedVersion`: a steady mesh costs no lookup.
        mutable MeshBufferAllocator::AllocationBinding ranges;
        mutable std::optional<std::uint64_t> resolvedVersion;
    };
    // The first request in a frame of a model that needs an upload, with
    // the model's state.
    struct Visit {
        const UploadRequest* request;
        ModelState* state;
    };
    struct UploadNeeds {
        bool vertices = false;
        bool indices = false;
    };
    // A model whose flags this frame cleared, to dirty it again if the frame fails.
    struct ClearedFlags {
        vkr::Model* model;
        std::weak_ptr<vkr::Model> owner;
        bool hasOwner;
        bool cacheInvalid;
        bool indexCacheInvalid;
        bool cacheDestroy;
    };
    struct StagingOffsets {
        std::uint64_t vertex = 0;
        std::uint64_t index = 0;
    };

    bool createArena(FrameArena& arena, std::uint64_t vertexBytes, std::uint64_t indexBytes);
    bool createStagingBuffer(std::uint64_t bytes, VkBuffer& buffer, VkDeviceMemory& memory,
                             std::uint8_t*& mapping);
    void destroyArena(FrameArena& arena);
    bool ensureArenaCapacity(FrameArena& arena, std::uint64_t neededVertex,
                             std::uint64_t neededIndex);
    bool allocateStaging(FrameArena& arena, std::uint64_t vertexBytes, std::uint64_t indexBytes,
                         StagingOffsets& offsets);
    void reclaimRetiredArenas();

    // Drops the records, not drawn in this frame, whose owner is gone.
    void sweepExpiredOwners();
    // The model's record, made when it has none; found through the model's
    // hint while no record was dropped since the hint was left.
    ModelState& stateOf(const vkr::Model& model);
    // Inline, as rangesOf(): every drawn model asks twice a frame.
    const ModelState* findState(const vkr::Model& model) const {
        const vkr::Model::UploadStateHint& hint = model.uploadStateHint;
        // A copied model carries its original's hint: the record names its model.
        if (hint.manager == identity_ && hint.epoch == statesEpoch_) {
            const auto* state = static_cast<const ModelState*>(hint.state);
            if (state->model == &model)
                return state;
        }
        return lookUpState(model);
    }
    const ModelState* lookUpState(const vkr::Model& model) const;
    void leaveHint(const vkr::Model& model, const ModelState& state) const;
    // The state's ranges, resolved again only after the layout changed;
    // null when it has none to draw from.
    const MeshBufferAllocator::AllocationBinding* rangesOf(const ModelState& state) const {
        // A stale range holds no known content: never drawn, written anew.
        if (!state.range || state.range->stale())
            return nullptr;
        return state.resolvedVersion == allocator_->layoutVersion() ? &state.ranges
                                                                     : resolveRanges(state);
    }
    const MeshBufferAllocator::AllocationBinding* resolveRanges(const ModelState& state) const;
    // The model's ranges resolve and hold its current sizes.
    bool usableAllocation(const ModelState& state, const vkr::Model& model) const;
    static UploadNeeds needsFor(const vkr::Model& model, bool usableAllocation);
    // A writer changed the model since its last upload.
    static bool dirty(const vkr::Model& model);
    // Notes the owner of each model's first request, and fills visits_ with
    // those of the models that need an upload: a steady mesh costs one look.
    void visitRequests(const std::vector<UploadRequest>& requests);
    // Notes the request's owner as the model's.
    void adoptOwner(ModelState& state, const UploadRequest& request);
    bool plan(std::uint64_t& vertexBytes, std::uint64_t& indexBytes) const;
    // Records one model's copies; sets the copy flags it recorded.
    bool recordModel(const Visit& visit, VkCommandBuffer commandBuffer, bool& vertexCopied,
                     bool& indexCopied);
    // The model draws its content from a range that holds it already (its
    // own or another's); else it keeps only a range it has alone.
    bool drawsResidentContent(ModelState& state, const MeshContentIndex::Key& key,
                              const vkr::Model& model);
    // A new range for the model's content, growing the buffers when needed.
    bool allocateRange(ModelState& state, const MeshContentIndex::Key& key,
                       const vkr::Model& model, VkCommandBuffer commandBuffer);
    void useRange(ModelState& state, MeshContentIndex::Range* range);
    // The model leaves its range; a range nobody draws from any more is retired.
    void giveUpAllocation(ModelState& state);
    void leaveRange(MeshContentIndex::Range& range);
    void clearFlags(const UploadRequest& request);
    // One copy command per direction for all the regions noted so far.
    void recordPendingCopies(VkCommandBuffer commandBuffer);
    void recordUploadBarrier(VkCommandBuffer commandBuffer, bool vertexCopied,
                             bool indexCopied) const;

    VkDevice device_ = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    MeshBufferAllocator* allocator_ = nullptr;
    std::vector<FrameArena> arenas_;
    std::vector<FrameArena> pendingArenas_;
    std::vector<RetiredArena> retiredArenas_;
    MeshContentIndex contents_;
    std::unordered_map<const vkr::Model*, ModelState> states_;
    // This manager among all (hints name it), and how often records were
    // dropped (a hint left before is stale).
    std::uint64_t identity_;
    std::uint64_t statesEpoch_ = 0;
    std::vector<MeshBufferAllocator::AllocationHandle> handlesToRetire_;
    std::vector<ClearedFlags> clearedThisFrame_;
    // Kept between frames so that a frame allocates nothing for them.
    std::vector<Visit> visits_;
    // Staging-to-device regions noted while recording, copied together.
    std::vector<VkBufferCopy> vertexCopies_;
    std::vector<VkBufferCopy> indexCopies_;
    std::uint64_t visitCount_ = 0;
    // The models the last recordUploads saw, with or without an upload.
    std::size_t modelsVisited_ = 0;
    std::size_t currentArena_ = 0;
    bool uploadsRecorded_ = false;
    std::uint64_t completedSerial_ = 0;
};

} // namespace Vorel
