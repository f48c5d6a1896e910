/*
 * Owns the GPU resources of the particles from initialize to shutdown, and turns textures and
 * emitter configurations into records the shaders read. Buffers come first, then the atlas, the
 * descriptor sets that refer to both, and last the pipelines, which may wait for their first use.
 * Sprite frames are appended to one mapped buffer and remembered by key, while emitter profiles
 * are kept in a CPU table and published to the copy of the frame slot being recorded. A non-null
 * device marks the object as live, and shutdown relies on it to know whether there is anything to
 * release.
 */
#include "effects/ParticleBackend.h"

#include "effects/ParticleProfile.h"
#include "renderer/ParticleEmitterSubmission.h"
#include "renderer/VulkanDeviceSelection.h"

#include <cstring>
#include <iostream>

namespace Vorel {

namespace Layout = ParticleGpuLayout;

namespace {

// A change to the struct that alters its size stops the build until the separate constant is
// changed too.
static_assert(sizeof(Layout::SpawnCommand) == particleSpawnCommandBytes);

constexpr VkBufferUsageFlags storage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
constexpr VkMemoryPropertyFlags deviceLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
// Coherent memory lets the plain memcpy writes reach the GPU without flushing mapped ranges.
constexpr VkMemoryPropertyFlags hostShared =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

} // namespace

ParticleBackend::~ParticleBackend() {
    shutdown();
}

bool ParticleBackend::initialize(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue queue,
                                 VulkanFrameBackend& frames, Assets* assets, std::uint32_t capacity,
                                 VkRenderPass mainPass, VkRenderPass secondPass,
                                 VkSampleCountFlagBits samples) {
    // A second initialize replaces everything rather than leaking it.
    shutdown();
    // Stored before anything is created, so that after a failure further down, shutdown still
    // finds a device and releases what was made.
    device_ = device;
    physicalDevice_ = physicalDevice;
    queue_ = queue;
    frameBackend_ = &frames;
    assets_ = assets;
    capacity_ = capacity;
    if (capacity == 0 || !device)
        return false;
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    // The spawn phase dispatches one workgroup per command, so this device limit caps the commands
    // of a step. The step planner gets the smaller of this and the capacity, which also keeps the
    // commands within their buffer.
    maxSpawnCommands_ = properties.limits.maxComputeWorkGroupCount[0];
    if (!createBuffers() || !atlas_.create({device, physicalDevice, queue, &frames}))
        return false;
    // The white texel, at the centre of texel (0, 0) of layer 0.
    constexpr float centre = 0.5f / ParticleAtlasPacker::atlasSize;
    // All four coordinates are the same point, so a sprite using this frame samples one spot of
    // the atlas. Record 0 stays reserved for it, and other frames start at 1.
    writeFrameRecords(0, {{{centre, centre, centre, centre}, {0, 0, 0, 0}}});
    if (!descriptors_.create(device, descriptorBuffers(), atlas_.view(), atlas_.sampler()))
        return false;
    passes_ = {mainPass, secondPass, samples};
    // Success here does not yet mean that pipelines exist: when deferred, a failure to make them
    // first shows in preparePipelines. The flag survives shutdown, so a later initialize defers
    // again.
    if (deferPipelines_) {
        pipelineState_ = PipelineState::Deferred;
        return true;
    }
    return makePipelines();
}

// The graphics pipelines are tried only when the first creation succeeded. The outcome is stored,
// and preparePipelines answers from it afterwards.
bool ParticleBackend::makePipelines() {
    const bool made =
        pipelines_.create(device_, descriptors_.layout()) &&
        pipelines_.recreateGraphicsPipelines(passes_.main, passes_.second, passes_.samples);
    pipelineState_ = made ? PipelineState::Made : PipelineState::Failed;
    return made;
}

// Only the Deferred state leads to an attempt, and makePipelines leaves that state either way. A
// failure is therefore reported once, and later calls return false without trying again until the
// backend is initialized anew.
bool ParticleBackend::preparePipelines() {
    if (pipelineState_ != PipelineState::Deferred)
        return pipelineState_ == PipelineState::Made;
    if (makePipelines())
        return true;
    std::cerr << "[particles] Failed to create the particle pipelines (capacity=" << capacity_
              << "); no particle is shown\n";
    return false;
}

bool ParticleBackend::createBuffers() {
    // Widened to 64 bits before the multiplications: 1,073,741,824 slots of 4 bytes would wrap to
    // 0 in 32 bits.
    const VkDeviceSize slots = capacity_;
    const auto make = [this](Buffer& buffer, VkDeviceSize bytes, VkBufferUsageFlags usage,
                             VkMemoryPropertyFlags memory) {
        return buffer.create(device_, physicalDevice_, bytes, usage, memory);
    };
    // What only the GPU writes can be copied out to check the simulation.
    constexpr VkBufferUsageFlags pool = storage | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    // recordStep zeroes the counters and indirect draws with vkCmdFillBuffer, which needs the
    // transfer destination usage.
    constexpr VkBufferUsageFlags cleared = pool | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    Buffers& b = buffers_;
    // The chain stops at the first failure and leaves the buffers already made to shutdown.
    // Profiles and spawn commands have one buffer per frame slot, because the host rewrites them
    // while the GPU may still read the other slot's. The frames buffer can be shared, as new
    // records go only behind those in use. Slots 0 and 1 are written out by hand here and in
    // shutdown, so both places must follow a change to the slot count.
    return make(b.particles, slots * particleRecordBytes, pool, deviceLocal) &&
           make(b.freeList, slots * Layout::indexBytes, pool, deviceLocal) &&
           make(b.worldAlive, slots * Layout::indexBytes, pool, deviceLocal) &&
           make(b.overlayAlive, slots * Layout::indexBytes, pool, deviceLocal) &&
           make(b.counters, Layout::countersBytes, cleared, deviceLocal) &&
           make(b.indirect, Layout::indirectBytes, cleared | VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT,
                deviceLocal) &&
           make(b.frames, sizeof(Layout::FrameRecord) * Layout::frameRecordCount, storage,
                hostShared) &&
           make(b.profiles[0], sizeof(Layout::ProfileRecord) * Layout::profileRecordCount, storage,
                hostShared) &&
           make(b.profiles[1], sizeof(Layout::ProfileRecord) * Layout::profileRecordCount, storage,
                hostShared) &&
           make(b.spawnCommands[0], slots * sizeof(Layout::SpawnCommand), storage, hostShared) &&
           make(b.spawnCommands[1], slots * sizeof(Layout::SpawnCommand), storage, hostShared);
}

// Both sets name the same pool, lists, counters, indirect draws and frames, and differ only in
// spawn commands and profiles. The buffers must exist by now, since their handles are copied.
ParticleDescriptors::Buffers ParticleBackend::descriptorBuffers() const {
    ParticleDescriptors::Buffers bound{};
    for (std::uint32_t slot = 0; slot < Layout::frameSlots; ++slot) {
        auto& set = bound[slot];
        set[Layout::Particles] = buffers_.particles.buffer;
        set[Layout::FreeList] = buffers_.freeList.buffer;
        set[Layout::WorldAlive] = buffers_.worldAlive.buffer;
        set[Layout::OverlayAlive] = buffers_.overlayAlive.buffer;
        set[Layout::Counters] = buffers_.counters.buffer;
        set[Layout::SpawnCommands] = buffers_.spawnCommands[slot].buffer;
        set[Layout::Indirect] = buffers_.indirect.buffer;
        set[Layout::Frames] = buffers_.frames.buffer;
        set[Layout::Profiles] = buffers_.profiles[slot].buffer;
    }
    return bound;
}

bool ParticleBackend::recreateGraphicsPipelines(VkRenderPass passRenderPass,
                                                VkRenderPass secondRenderPass,
                                                VkSampleCountFlagBits samples) {
    // Kept even when nothing is built now, because a deferred creation reads the passes from here.
    passes_ = {passRenderPass, secondRenderPass, samples};
    if (pipelineState_ == PipelineState::Deferred)
        return true;
    return pipelines_.recreateGraphicsPipelines(passRenderPass, secondRenderPass, samples);
}

// Makes deferred pipelines first, so this call can be the one that pays for them.
bool ParticleBackend::createSceneGraphicsPipelines(VkRenderPass sceneRenderPass,
                                                   VkSampleCountFlagBits samples) {
    return device_ && preparePipelines() &&
           pipelines_.createSceneGraphicsPipelines(sceneRenderPass, samples);
}

// Does nothing without a device, so an explicit call followed by the destructor is fine. The GPU
// must have finished with these objects, as Vulkan forbids destroying what a pending command
// buffer uses.
void ParticleBackend::shutdown() {
    if (!device_)
        return;
    pipelines_.destroy();
    pipelineState_ = PipelineState::Absent;
    descriptors_.destroy(device_);
    atlas_.destroy();
    // The remembered frames point into the atlas just destroyed, so they go with it.
    frameSets_.clear();
    nextFrame_ = 1;
    for (Buffer* buffer :
         {&buffers_.particles, &buffers_.freeList, &buffers_.worldAlive, &buffers_.overlayAlive,
          &buffers_.counters, &buffers_.indirect, &buffers_.frames, &buffers_.profiles[0],
          &buffers_.profiles[1], &buffers_.spawnCommands[0], &buffers_.spawnCommands[1]})
        buffer->destroy(device_);
    cursors_.clear();
    profiles_ = {};
    planner_ = {};
    // The next pool starts with undefined contents, so its first step has to run the Initialise
    // phase again.
    freeListReady_ = false;
    submittedOnce_ = false;
    worldOrigin_ = previousWorldOrigin_ = glm::dvec2(0.0);
    worldToNdc_.reset();
    // Cleared after the destroy calls, which need the handle.
    device_ = VK_NULL_HANDLE;
    physicalDevice_ = VK_NULL_HANDLE;
    queue_ = VK_NULL_HANDLE;
    frameBackend_ = nullptr;
    assets_ = nullptr;
}

bool ParticleBackend::registerTexture(const std::string& path, AtlasRegion& out) {
    return atlas_.registerTexture(assets_, path, out) == ParticleAtlas::Registration::Placed;
}

ParticleBackend::FrameSet ParticleBackend::resolveFrames(const ParticleVisualConfig& visual) {
    if (visual.texture.empty() || !device_)
        return {};
    const std::string key = particleFrameKey(visual);
    // Only frames that were placed are stored, so a texture that failed goes back to the atlas
    // each time it is resolved.
    if (const auto known = frameSets_.find(key); known != frameSets_.end())
        return known->second;
    return placeFrames(visual, key);
}

ParticleBackend::FrameSet ParticleBackend::placeFrames(const ParticleVisualConfig& visual,
                                                       const std::string& key) {
    AtlasRegion region;
    const auto registration = atlas_.registerTexture(assets_, visual.texture, region);
    if (registration == ParticleAtlas::Registration::Failed)
        std::cerr << "[particles] Failed to register texture '" << visual.texture
                  << "'; using white fallback\n";
    if (registration != ParticleAtlas::Registration::Placed)
        return {};
    const auto records = particleFrameRecords(region, visual.frames);
    const auto count = static_cast<std::uint32_t>(records.size());
    // Subtracting avoids an overflowing sum. With 1024 records and the next free one at 1000, 24
    // frames still fit and 25 do not; the texture then stays in the atlas, but the white frame is
    // used.
    if (count > Layout::frameRecordCount - nextFrame_)
        return {};
    const FrameSet frames{nextFrame_, count};
    writeFrameRecords(nextFrame_, records);
    frameSets_.emplace(key, frames);
    nextFrame_ += count;
    return frames;
}

// The offset counts records, not bytes. There is no bounds check here: placeFrames makes sure of
// the room beforehand.
void ParticleBackend::writeFrameRecords(std::uint32_t first,
                                        const std::vector<Layout::FrameRecord>& records) {
    auto* mapped = static_cast<Layout::FrameRecord*>(buffers_.frames.mapped);
    std::memcpy(mapped + first, records.data(), records.size() * sizeof(Layout::FrameRecord));
}

std::uint32_t ParticleBackend::resolveProfile(const ParticleEmitterConfig& config,
                                              EmitterCursor& cursor) {
    // A negative slot means none is held. When the table is full the cursor keeps that value, so
    // the emitter's next submission asks again.
    if (cursor.profileSlot < 0) {
        const auto slot = profiles_.acquire();
        if (!slot)
            return 0;
        cursor.profileSlot = static_cast<std::int32_t>(*slot);
    }
    const auto slot = static_cast<std::uint32_t>(cursor.profileSlot);
    profiles_.write(slot, particleProfileRecord(config));
    return slot;
}

ParticleBackend::EmitterCursor&
ParticleBackend::cursorFor(const ParticleEmitterSubmission& submission) {
    return cursors_.cursorFor(submission.emitterId, submission.emitterAlive);
}

void ParticleBackend::publishProfiles(std::uint32_t frameSlot) {
    Buffer& target = buffers_.profiles[frameSlot % Layout::frameSlots];
    if (!target.mapped)
        return;
    profiles_.publish(frameSlot, {static_cast<Layout::ProfileRecord*>(target.mapped),
                                  Layout::profileRecordCount});
}

// The time is on the planner's scale of aged time, not the wall clock: recordSimulation passes the
// aged time less a margin.
void ParticleBackend::forgetDestroyedEmitters(double now) {
    cursors_.forgetDestroyed(now, profiles_);
}

} // namespace Vorel
