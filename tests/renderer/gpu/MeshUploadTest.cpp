/*
 * Uploads small generated meshes through the renderer's upload manager and compares what lies in
 * the device buffers with the models' arrays. A frame here is a list of models: uploadFrame()
 * records their copies, submits, waits and commits with the submission's serial, while
 * uploadFrameThatNeverRuns() records and then drops the record uncommitted. onDevice() reads a
 * model's range back through a host-visible buffer, and rangeOf() tells whether two models share
 * one. The manager and the allocator belong to the renderer and are shared by all the helpers, so
 * the order of frames within a test matters.
 */
#include "RendererFixture.h"
#include "renderer/MeshBufferAllocator.h"
#include "renderer/MeshUploadManager.h"

#include <cstring>
#include <functional>
#include <utility>

namespace TeskTest {
namespace {

// Five seconds in nanoseconds, the unit of Vulkan's timeouts.
constexpr std::uint64_t waitNs = 5'000'000'000;

// Builds a strip of overlapping triangles: 4 vertices give the indices 0 1 2, 1 2 3. Equal counts
// and seeds give identical content, which the sharing tests rely on, and another seed gives other
// vertices with the same indices. Fewer than three vertices give no indices.
std::shared_ptr<vkr::Model> makeModel(int vertexCount, float seed) {
    auto model = std::make_shared<vkr::Model>();
    for (int i = 0; i < vertexCount; ++i) {
        const float f = seed + static_cast<float>(i);
        model->vertices.push_back({f, f + 0.5f, 0.0f, 1.0f, 0.5f, 0.25f, 1.0f, f / 100.0f, 0.0f});
    }
    for (int i = 0; i + 2 < vertexCount; ++i)
        for (int corner : {0, 1, 2})
            model->indices.push_back(static_cast<std::uint16_t>(i + corner));
    return model;
}

class MeshUploadTest : public RendererFixture {
protected:
    void SetUp() override {
        openWindow();
        ASSERT_TRUE(initialize().ok());
        // Borrowed from the renderer and valid only as long as it keeps these objects.
        device_ = renderer_->window_backend->device;
        uploads_ = renderer_->mesh_uploads.get();
        allocator_ = renderer_->mesh_allocator.get();
    }

    // Records into a one-shot command buffer, submits it and waits; returns the serial.
    std::uint64_t submitAndWait(const std::function<void(VkCommandBuffer)>& record) {
        Vorel::VulkanFrameBackend& frames = *renderer_->frame_backend;
        VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
        EXPECT_EQ(frames.allocateTransientCommandBuffer(commandBuffer), VK_SUCCESS);
        const VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO, nullptr,
                                             VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT, nullptr};
        vkBeginCommandBuffer(commandBuffer, &begin);
        record(commandBuffer);
        vkEndCommandBuffer(commandBuffer);
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commandBuffer;
        VkResult result = VK_SUCCESS;
        // No fence is passed: completion is followed through the returned serial, which is also
        // what a commit needs.
        const std::uint64_t serial =
            frames.submit(renderer_->window_backend->queue, submit, VK_NULL_HANDLE, result);
        EXPECT_EQ(result, VK_SUCCESS);
        EXPECT_EQ(frames.wait(device_, serial, waitNs), VK_SUCCESS);
        // Allowed only because the wait is over; a command buffer must not be freed while the GPU
        // may still run it.
        frames.freeTransientCommandBuffer(commandBuffer);
        return serial;
    }

    // Each request keeps the address of an element of `models`, so the vector must outlive the
    // requests. The loop has to go by reference, since a copy's address would dangle after its
    // turn.
    static std::vector<Vorel::MeshUploadManager::UploadRequest> requestsFor(
        const std::vector<std::shared_ptr<vkr::Model>>& models) {
        std::vector<Vorel::MeshUploadManager::UploadRequest> requests;
        for (const auto& model : models)
            requests.push_back({model.get(), &model});
        return requests;
    }

    // One frame's uploads, submitted; false when recording failed.
    bool uploadFrame(const std::vector<std::shared_ptr<vkr::Model>>& models) {
        const auto requests = requestsFor(models);
        // The last serial the GPU has finished, given to both the allocator and the manager before
        // anything new is recorded.
        const std::uint64_t completed = renderer_->frame_backend->completed(device_);
        allocator_->beginFrame(completed);
        uploads_->beginFrame(frame_++, completed);
        // Declared outside the lambda because it is needed after the submission: the serial to
        // commit with exists only then.
        Vorel::RecordedMeshUploads recorded;
        const std::uint64_t serial = submitAndWait(
            [&](VkCommandBuffer cb) { recorded = uploads_->recordUploads(requests, cb); });
        const bool complete = recorded.complete();
        recorded.commit(serial);
        return complete;
    }

    // The bytes of a device buffer range, copied out through a host-visible buffer.
    std::vector<std::uint8_t> readBack(VkBuffer source, std::uint64_t offset, std::uint64_t size) {
        // The size must not be zero, as Vulkan allows neither an empty buffer nor an empty
        // mapping.
        VkBufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = size;
        info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        VkBuffer buffer = VK_NULL_HANDLE;
        EXPECT_EQ(vkCreateBuffer(device_, &info, nullptr, &buffer), VK_SUCCESS);
        VkMemoryRequirements requirements{};
        vkGetBufferMemoryRequirements(device_, buffer, &requirements);
        VkMemoryAllocateInfo allocation{};
        allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        // The required size may be larger than the buffer's, so the allocation follows the
        // requirement.
        allocation.allocationSize = requirements.size;
        // Coherent memory spares an explicit invalidate before the mapped bytes are read.
        allocation.memoryTypeIndex = renderer_->find_memory_type(
            requirements.memoryTypeBits,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        VkDeviceMemory memory = VK_NULL_HANDLE;
        EXPECT_EQ(vkAllocateMemory(device_, &allocation, nullptr, &memory), VK_SUCCESS);
        vkBindBufferMemory(device_, buffer, memory, 0);
        submitAndWait([&](VkCommandBuffer cb) {
            // The upload was a transfer write in an earlier submission. A barrier also covers
            // earlier work on the same queue, and without it this copy might not see those bytes.
            VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr,
                                    VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT};
            vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                 0, 1, &barrier, 0, nullptr, 0, nullptr);
            const VkBufferCopy region{offset, 0, size};
            vkCmdCopyBuffer(cb, source, buffer, 1, &region);
            // Waiting for the submission does not by itself make its writes visible to the host;
            // this barrier does.
            VkMemoryBarrier toHost{VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr,
                                   VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_HOST_READ_BIT};
            vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0,
                                 1, &toHost, 0, nullptr, 0, nullptr);
        });
        void* mapped = nullptr;
        vkMapMemory(device_, memory, 0, size, 0, &mapped);
        std::vector<std::uint8_t> bytes(size);
        std::memcpy(bytes.data(), mapped, size);
        vkUnmapMemory(device_, memory);
        vkDestroyBuffer(device_, buffer, nullptr);
        vkFreeMemory(device_, memory, nullptr);
        return bytes;
    }

    // The device copy of the model equals its arrays.
    ::testing::AssertionResult onDevice(const vkr::Model& model) {
        Vorel::MeshUploadManager::DrawBinding binding;
        if (!uploads_->bindingFor(model, binding))
            return ::testing::AssertionFailure() << "no binding";
        const std::uint64_t vertexBytes = model.vertices.size() * sizeof(vkr::Vertex);
        const std::uint64_t indexBytes = model.indices.size() * sizeof(std::uint16_t);
        // Draws address the ranges in whole vertices and indices from the
        // buffers' start.
        const std::uint64_t vertexOffset =
            static_cast<std::uint64_t>(binding.firstVertex) * sizeof(vkr::Vertex);
        const std::uint64_t indexOffset = binding.firstIndex * sizeof(std::uint16_t);
        if (vertexOffset != binding.vertexOffset || indexOffset != binding.indexOffset)
            return ::testing::AssertionFailure()
                   << "range at " << binding.vertexOffset << " is not a whole vertex";
        // Read from the offsets a draw would use, computed from firstVertex and firstIndex, so a
        // wrong element index fails here even if the bytes were copied correctly.
        const auto vertices = readBack(binding.vertexBuffer, vertexOffset, vertexBytes);
        const auto indices = readBack(binding.indexBuffer, indexOffset, indexBytes);
        if (std::memcmp(vertices.data(), model.vertices.data(), vertexBytes) != 0)
            return ::testing::AssertionFailure()
                   << "vertices differ at offset " << binding.vertexOffset;
        if (std::memcmp(indices.data(), model.indices.data(), indexBytes) != 0)
            return ::testing::AssertionFailure()
                   << "indices differ at offset " << binding.indexOffset;
        if (binding.indexCount != model.indices.size())
            return ::testing::AssertionFailure() << "index count " << binding.indexCount;
        return ::testing::AssertionSuccess();
    }

    // One frame's uploads, recorded and never submitted (the submission
    // failed); checks that the models were clean while it was recorded.
    void uploadFrameThatNeverRuns(const std::vector<std::shared_ptr<vkr::Model>>& models) {
        const auto requests = requestsFor(models);
        uploads_->beginFrame(frame_++, renderer_->frame_backend->completed(device_));
        VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
        ASSERT_EQ(renderer_->frame_backend->allocateTransientCommandBuffer(commandBuffer),
                  VK_SUCCESS);
        const VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO, nullptr,
                                             0, nullptr};
        vkBeginCommandBuffer(commandBuffer, &begin);
        {
            // The inner block ends the record's life without a commit, which is what a failed
            // submission looks like to the manager. It ends before the command buffer it was
            // recorded into is freed.
            const Vorel::RecordedMeshUploads recorded =
                uploads_->recordUploads(requests, commandBuffer);
            EXPECT_TRUE(recorded.complete());
            vkEndCommandBuffer(commandBuffer);
            // Recording already clears the flags, so whatever is dirty after this block was made
            // so again when the record was dropped.
            for (const auto& model : models)
                EXPECT_FALSE(model->cacheInvalid || model->indexCacheInvalid);
        }
        renderer_->frame_backend->freeTransientCommandBuffer(commandBuffer);
    }

    // Where the model is drawn from: its first vertex and first index.
    std::pair<std::int32_t, std::uint32_t> rangeOf(const vkr::Model& model) {
        Vorel::MeshUploadManager::DrawBinding binding;
        EXPECT_TRUE(uploads_->bindingFor(model, binding));
        return {binding.firstVertex, binding.firstIndex};
    }

    // True when everything has to be done again: vertices, indices and the range itself. A model
    // that already had a range may come back with fewer flags, so this suits new models only.
    static bool dirty(const vkr::Model& model) {
        return model.cacheInvalid && model.indexCacheInvalid && model.cacheDestroy;
    }

    VkDevice device_ = VK_NULL_HANDLE;
    Vorel::MeshUploadManager* uploads_ = nullptr;
    Vorel::MeshBufferAllocator* allocator_ = nullptr;
    // Counts recorded frames, including those that are never submitted.
    std::uint32_t frame_ = 0;
};

TEST_F(MeshUploadTest, UploadedModelsReadBackAndAreCleanAfterwards) {
    const auto quad = makeModel(4, 1.0f);
    const auto strip = makeModel(3, 50.0f);
    // The quad is listed twice on purpose: a repeated request within one frame must do no harm.
    ASSERT_TRUE(uploadFrame({quad, strip, quad}));
    EXPECT_TRUE(onDevice(*quad));
    EXPECT_TRUE(onDevice(*strip));
    EXPECT_FALSE(quad->cacheInvalid || quad->indexCacheInvalid || quad->cacheDestroy);

    // Only the changed indices are copied, into the same range.
    quad->indices[0] = 3;
    // The vertex flag stays clear, so the vertices compared below are those of the first upload.
    quad->indexCacheInvalid = true;
    ASSERT_TRUE(uploadFrame({quad}));
    EXPECT_TRUE(onDevice(*quad));
}

TEST_F(MeshUploadTest, GrowthMigratesWhatEarlierCopiesInTheSameFrameWrote) {
    // The capacities are bytes, vertices first. Two meshes of 8 vertices fit, and one of 40 does
    // not. Indices are far from their limit: 8 vertices make 18 of them, or 36 bytes, and 40 make
    // 114, or 228 bytes, so the three meshes need 300 of 512.
    ASSERT_TRUE(allocator_->initialize(device_, renderer_->window_backend->physicalDevice,
                                       renderer_->window_backend->queueFamilyIndex, 1024, 512));
    const auto settled = makeModel(8, 1.0f);
    ASSERT_TRUE(uploadFrame({settled}));
    // The first fits and is copied into the old buffers; the second grows
    // them, so the migration reads what the first copy wrote.
    const auto fresh = makeModel(8, 100.0f);
    const auto large = makeModel(40, 200.0f);
    const VkBuffer before = allocator_->vertexBuffer();
    ASSERT_TRUE(uploadFrame({fresh, large}));
    EXPECT_NE(allocator_->vertexBuffer(), before);
    // Growth goes straight from 1024 bytes to 1 MiB, not just to the size needed.
    EXPECT_EQ(allocator_->vertexCapacity(), 1048576u);
    // Each model takes another path into the new buffer: copied by an earlier frame, copied
    // earlier in this frame, and written after the growth.
    for (const auto& model : {settled, fresh, large})
        EXPECT_TRUE(onDevice(*model));
}

TEST_F(MeshUploadTest, AFrameThatIsNeverSubmittedLeavesTheModelsDirtyAndTheOldBuffersCurrent) {
    ASSERT_TRUE(allocator_->initialize(device_, renderer_->window_backend->physicalDevice,
                                       renderer_->window_backend->queueFamilyIndex, 1024, 512));
    const auto settled = makeModel(8, 1.0f);
    ASSERT_TRUE(uploadFrame({settled}));
    const VkBuffer before = allocator_->vertexBuffer();

    // New meshes, two of them drawn from the range the growth made, one
    // from the settled model's.
    const auto large = makeModel(40, 200.0f);
    const auto largeTwin = makeModel(40, 200.0f);
    const auto settledTwin = makeModel(8, 1.0f);
    // The growth and the sharing are both recorded here, and both have to be undone.
    uploadFrameThatNeverRuns({large, largeTwin, settledTwin});
    for (const auto& model : {large, largeTwin, settledTwin})
        EXPECT_TRUE(dirty(*model));
    // The old buffer has to stay current, as the migration into the larger one never ran and the
    // settled model's bytes exist only here.
    EXPECT_EQ(allocator_->vertexBuffer(), before);
    EXPECT_EQ(allocator_->vertexCapacity(), 1024u);
    EXPECT_TRUE(onDevice(*settled));

    // The same models again, this time submitted, with the settled one among them: the growth is
    // repeated and must carry its range along.
    ASSERT_TRUE(uploadFrame({large, settled, largeTwin, settledTwin}));
    for (const auto& model : {large, settled, largeTwin, settledTwin})
        EXPECT_TRUE(onDevice(*model));
    // Twins share one range whether the content was new in this frame or already on the device.
    EXPECT_EQ(rangeOf(*large), rangeOf(*largeTwin));
    EXPECT_EQ(rangeOf(*settled), rangeOf(*settledTwin));
}

TEST_F(MeshUploadTest, EmptyGeometryGivesUpItsRangeAndDroppedOwnersReleaseTheirs) {
    auto model = makeModel(4, 1.0f);
    ASSERT_TRUE(uploadFrame({model}));
    // The indices stay behind: a model without vertices counts as empty all the same.
    model->vertices.clear();
    model->cacheDestroy = true;
    // An empty model is no failure; the frame is complete and the model simply has no binding
    // afterwards.
    ASSERT_TRUE(uploadFrame({model}));
    Vorel::MeshUploadManager::DrawBinding binding;
    EXPECT_FALSE(uploads_->bindingFor(*model, binding));

    auto gone = makeModel(4, 9.0f);
    ASSERT_TRUE(uploadFrame({gone}));
    // A copy of the free blocks, taken while the range is in use, to compare with after the
    // release.
    const auto blocksWhileLive = allocator_->vertexFreeList().blocks();
    gone.reset();
    // No request names the dropped model any more, so the manager has to notice by itself that its
    // owner is gone. The release is checked after two frames, not after the first.
    ASSERT_TRUE(uploadFrame({}));
    ASSERT_TRUE(uploadFrame({}));
    EXPECT_NE(allocator_->vertexFreeList().blocks(), blocksWhileLive);
    // With both models' ranges returned, the free space must have merged into one block;
    // neighbours left apart would count as two.
    EXPECT_EQ(allocator_->vertexFreeList().blocks().size(), 1u);
}

TEST_F(MeshUploadTest, ModelsOfTheSameContentShareOneRangeWhileTheirContentIsTheSame) {
    const auto first = makeModel(4, 1.0f);
    auto second = makeModel(4, 1.0f);
    const auto other = makeModel(4, 2.0f);
    ASSERT_TRUE(uploadFrame({first, second, other}));
    EXPECT_EQ(rangeOf(*first), rangeOf(*second));
    EXPECT_NE(rangeOf(*first), rangeOf(*other));

    // A change moves the model to a range of its own; the other keeps drawing the old content.
    first->vertices[0].r = 0.0f;
    // Only the vertices are marked, yet the new range needs the indices as well. The onDevice()
    // checks below would catch a move that copied the vertices alone.
    first->cacheInvalid = true;
    ASSERT_TRUE(uploadFrame({first, second}));
    EXPECT_NE(rangeOf(*first), rangeOf(*second));
    for (const auto& model : {first, second, other})
        EXPECT_TRUE(onDevice(*model));

    // The same content as another's again: drawn from that one's range.
    first->vertices[0].r = 1.0f;
    // The vertex is back to the value makeModel() gave it, so the content equals the second
    // model's.
    first->cacheInvalid = true;
    ASSERT_TRUE(uploadFrame({first}));
    EXPECT_EQ(rangeOf(*first), rangeOf(*second));

    // The range stays while one model draws from it, though another of its
    // models is gone and new meshes take the space freed since.
    const auto shared = rangeOf(*first);
    second.reset();
    // Gives the manager a frame in which to see that the second model is gone, before new meshes
    // ask for space.
    ASSERT_TRUE(uploadFrame({first}));
    // The two new meshes are temporaries that live until the call returns, long enough to be
    // uploaded and claim ranges. Had the shared range been freed with the second model, one of
    // them could overwrite it.
    ASSERT_TRUE(uploadFrame({first, makeModel(4, 3.0f), makeModel(8, 4.0f)}));
    EXPECT_EQ(rangeOf(*first), shared);
    EXPECT_TRUE(onDevice(*first));
}

TEST_F(MeshUploadTest, AModelThatLeftASharedRangeInAFrameThatNeverRanIsWrittenInFullAfterwards) {
    const auto moving = makeModel(4, 1.0f);
    const auto staying = makeModel(4, 1.0f);
    ASSERT_TRUE(uploadFrame({moving, staying}));
    // Only the vertices change, and their copy never runs.
    moving->vertices[1].g = 0.0f;
    moving->cacheInvalid = true;
    uploadFrameThatNeverRuns({moving, staying});
    // The flags return to what they were before the frame, with the vertices alone marked. The
    // next frame therefore cannot go by the flags to learn that a range of the model's own has no
    // indices yet.
    EXPECT_TRUE(moving->cacheInvalid);
    EXPECT_FALSE(moving->indexCacheInvalid);

    ASSERT_TRUE(uploadFrame({moving, staying}));
    // Fails if the repeated move copies only the vertices, as the indices in the new range would
    // then be whatever lay there.
    EXPECT_TRUE(onDevice(*moving));
    // The staying model must still read its old content, so the change may not be written into the
    // range they shared.
    EXPECT_TRUE(onDevice(*staying));
    EXPECT_NE(rangeOf(*moving), rangeOf(*staying));
}

} // namespace
} // namespace TeskTest
