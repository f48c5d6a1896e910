/*
 * Runs the particle backend on a Vulkan device and judges it from outside: by the buffers and
 * memory that stay alive, the number of Vulkan calls a step makes, the frame sets it returns and
 * the lines it prints. Most tests take a count or a buffer list, run a step and look at the
 * difference, because the fixture may own resources of its own. resolveFrames answers with a first
 * record and a count, where record 0 is the white frame used as fallback.
 */
#include "ParticleGpuFixture.h"
#include "renderer/VulkanDeviceSelection.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>

namespace TeskTest {
namespace {

using Vorel::ParticleFrame;
using Vorel::ParticleFrameSet;
using Vorel::ParticleVisualConfig;
using Facts = std::vector<ParticleGpuFixture::BufferFacts>;

constexpr VkBufferUsageFlags storage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
// What only the GPU writes can also be copied out, to check the simulation.
constexpr VkBufferUsageFlags pool = storage | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
// TRANSFER_DST also lets a transfer command, such as a fill, write the buffer.
constexpr VkBufferUsageFlags cleared = pool | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
constexpr VkMemoryPropertyFlags local = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkMemoryPropertyFlags shared =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// The buffers a backend of that capacity holds: size, usage, and the memory
// flags it must have.
Facts wantedBuffers(std::uint64_t capacity) {
    // Eleven buffers, of which six scale: at capacity 3 the ones with 4 bytes per particle are 12
    // bytes each, at 65536 they are 262144. The other five keep their size.
    Facts wanted{
        {capacity * Vorel::particleRecordBytes, pool, local},
        {capacity * 4, pool, local},
        {capacity * 4, pool, local},
        {capacity * 4, pool, local},
        {16, cleared, local},
        {32, cleared | VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT, local},
        {131072, storage, shared},
        // The profiles, one copy per frame slot.
        {819200, storage, shared},
        {819200, storage, shared},
        {capacity * Vorel::particleSpawnCommandBytes, storage, shared},
        {capacity * Vorel::particleSpawnCommandBytes, storage, shared},
    };
    // The order is size, usage, memory, the same as in liveBuffers, so entry i of both lists can
    // be compared directly.
    std::sort(wanted.begin(), wanted.end());
    return wanted;
}

// Duplicates count: if one 819200-byte buffer existed before and three exist after, two are
// returned. Both lists must be sorted, and a buffer that went away in between is not reported.
Facts madeSince(const Facts& before, const Facts& after) {
    Facts made;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(made));
    return made;
}

// Each made buffer has the wanted size and usage and at least the wanted
// memory flags.
void expectBuffers(Facts made, const Facts& wanted) {
    // A wrong count ends this helper before the loop could index past the shorter list, but the
    // calling test goes on.
    ASSERT_EQ(made.size(), wanted.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].size, wanted[i].size) << i;
        EXPECT_EQ(made[i].usage, wanted[i].usage) << "buffer of " << made[i].size << " bytes";
        // Masking accepts extra flags: a type that is both device local and host visible passes
        // where only device local is wanted.
        EXPECT_EQ(made[i].memory & wanted[i].memory, wanted[i].memory)
            << "buffer of " << made[i].size << " bytes";
    }
}

ParticleVisualConfig visualOf(const std::string& texture, std::vector<ParticleFrame> frames = {}) {
    return {texture, std::move(frames), Vorel::ParticleFrameMode::Fixed, 0};
}

class ParticleBackendCapacity : public ParticleGpuFixture,
                                public ::testing::WithParamInterface<std::uint32_t> {};

// Both rounds are compared with the list from before the first, so buffers left over from round 0
// would show up as 22 instead of 11. At the end the list and byte count must be back at their
// starting values, which need not be zero.
TEST_P(ParticleBackendCapacity, MakesEachBufferAndShutdownReleasesEverything) {
    const Facts before = liveBuffers();
    const std::uint64_t bytesBefore = VulkanLayerEnvironment::liveMemoryBytes();
    // A second initialize replaces the first one's resources.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(initialize(GetParam())) << "round " << round;
        // Only the backend's buffers remain: the white texel's staging is gone.
        expectBuffers(madeSince(before, liveBuffers()), wantedBuffers(GetParam()));
    }
    EXPECT_GT(backend_.maxSpawnCommands(), 1u);
    backend_.shutdown();
    EXPECT_EQ(liveBuffers(), before);
    EXPECT_EQ(VulkanLayerEnvironment::liveMemoryBytes(), bytesBefore);
}

INSTANTIATE_TEST_SUITE_P(Capacities, ParticleBackendCapacity, ::testing::Values(65536u, 3u));

using ParticleBackendGpuTest = ParticleGpuFixture;

TEST_F(ParticleBackendGpuTest, CapacityZeroFailsAtOnce) {
    // Initialize asks for this pass too. Making it first lets the fixture return the cached one,
    // so that creating a pass can't raise the count taken next.
    renderPass(VK_SAMPLE_COUNT_1_BIT);
    const std::uint64_t created = VulkanLayerEnvironment::creationCalls();
    EXPECT_FALSE(initialize(0));
    EXPECT_EQ(VulkanLayerEnvironment::creationCalls(), created);
}

class ParticleBackendSamples : public ParticleGpuFixture,
                               public ::testing::WithParamInterface<VkSampleCountFlagBits> {};

// Initialize gets no scene pass and makes two pipelines for the window. The first valid scene pass
// adds two, repeating it adds none, and recreating both sets makes four.
TEST_P(ParticleBackendSamples, BuildsTheWindowPipelinesAndTheScenePipelinesOnce) {
    const VkSampleCountFlagBits samples = GetParam();
    const VkRenderPass scenePass = renderPass(samples);
    const auto pipelinesMadeBy = [](auto&& step) {
        const std::uint64_t before = calls("vkCreateGraphicsPipelines");
        step();
        return calls("vkCreateGraphicsPipelines") - before;
    };
    EXPECT_EQ(pipelinesMadeBy([&] { ASSERT_TRUE(initialize(64, samples)); }), 2u);
    // A null pass is refused and must not mark the scene pipelines as built, or the next call
    // would make none.
    EXPECT_FALSE(backend_.createSceneGraphicsPipelines(VK_NULL_HANDLE, samples));
    EXPECT_EQ(pipelinesMadeBy(
                  [&] { EXPECT_TRUE(backend_.createSceneGraphicsPipelines(scenePass, samples)); }),
              2u);
    EXPECT_EQ(pipelinesMadeBy(
                  [&] { EXPECT_TRUE(backend_.createSceneGraphicsPipelines(scenePass, samples)); }),
              0u);
    EXPECT_EQ(pipelinesMadeBy([&] {
                  EXPECT_TRUE(
                      backend_.recreateGraphicsPipelines(renderPass(samples), scenePass, samples));
              }),
              4u);
}

INSTANTIATE_TEST_SUITE_P(Samples, ParticleBackendSamples,
                         ::testing::Values(VK_SAMPLE_COUNT_1_BIT, VK_SAMPLE_COUNT_4_BIT));

TEST_F(ParticleBackendGpuTest, EachTextureIsUploadedOnceAndEachFrameKeyWrittenOnce) {
    addImage("/fx/spark.png", 64, 64);
    ASSERT_TRUE(initialize(64));
    const auto uploadsBy = [](auto&& step) {
        const std::uint64_t before = calls("vkQueueSubmit");
        step();
        return calls("vkQueueSubmit") - before;
    };
    EXPECT_EQ(
        uploadsBy([&] {
            EXPECT_EQ(backend_.resolveFrames(visualOf("/fx/spark.png")), (ParticleFrameSet{1, 1}));
        }),
        1u);
    EXPECT_EQ(
        uploadsBy([&] {
            EXPECT_EQ(backend_.resolveFrames(visualOf("/fx/spark.png")), (ParticleFrameSet{1, 1}));
            Vorel::ParticleAtlasRegion region;
            ASSERT_TRUE(backend_.registerTexture("/fx/spark.png", region));
            EXPECT_EQ(region, (Vorel::ParticleAtlasRegion{0, 1, 0, 66, 66}));
            // The same texture with another frame list is a new key: it takes records 2 and 3
            // without an upload, and asking again returns them instead of taking 4 and 5.
            const std::vector<ParticleFrame> halves{{0, 0, 32, 64}, {32, 0, 64, 64}};
            EXPECT_EQ(backend_.resolveFrames(visualOf("/fx/spark.png", halves)),
                      (ParticleFrameSet{2, 2}));
            EXPECT_EQ(backend_.resolveFrames(visualOf("/fx/spark.png", halves)),
                      (ParticleFrameSet{2, 2}));
        }),
        0u);
    EXPECT_EQ(backend_.resolveFrames(visualOf("")), (ParticleFrameSet{0, 1}));
}

TEST_F(ParticleBackendGpuTest, ATextureThatFailsFallsBackToWhiteWithOneLinePerPath) {
    addImage("/fx/wide.png", 1023, 1);
    ASSERT_TRUE(initialize(64));
    ::testing::internal::CaptureStderr();
    // Each path fails twice but may print once, so the failure has to be remembered per path. The
    // capture starts after initialize to leave out its output.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(backend_.resolveFrames(visualOf("/fx/missing.png")), (ParticleFrameSet{0, 1}));
        EXPECT_EQ(backend_.resolveFrames(visualOf("/fx/wide.png", {{0, 0, 1, 1}})),
                  (ParticleFrameSet{0, 1}));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[particles] Failed to register texture '/fx/missing.png'; using white fallback\n"
              "[particles] Failed to register texture '/fx/wide.png'; using white fallback\n");
}

TEST_F(ParticleBackendGpuTest, AFullFramesBufferFallsBackToWhiteSilently) {
    addImage("/fx/sheet.png", 16, 16);
    ASSERT_TRUE(initialize(64));
    // Record 0 is the white frame: 4095 records are free.
    const auto framesOf = [](std::size_t count, float tag) {
        // The tag becomes the left edge of the frames, which makes each list a new key. Equal keys
        // would return the records already written and the buffer would not fill up.
        return visualOf("/fx/sheet.png", std::vector<ParticleFrame>(count, {tag, 0, 16, 16}));
    };
    ::testing::internal::CaptureStderr();
    for (std::uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(backend_.resolveFrames(framesOf(1000, static_cast<float>(k))),
                  (ParticleFrameSet{1 + 1000 * k, 1000}));
    // Records 1 to 4000 are taken and 95 are left. A list of 96 gets white and takes nothing, so
    // the list of 95 still fits at 4001 to 4095 and fills the buffer.
    EXPECT_EQ(backend_.resolveFrames(framesOf(96, 4)), (ParticleFrameSet{0, 1}));
    EXPECT_EQ(backend_.resolveFrames(framesOf(95, 5)), (ParticleFrameSet{4001, 95}));
    EXPECT_EQ(backend_.resolveFrames(framesOf(1, 6)), (ParticleFrameSet{0, 1}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ParticleBackendGpuTest, ASecondInitializeStartsWithAnEmptyAtlas) {
    addImage("/fx/spark.png", 8, 8);
    ASSERT_TRUE(initialize(64));
    // This takes record 1 under another key than the one used below, so a record kept across
    // shutdown would push the later answer to 2.
    backend_.resolveFrames(visualOf("/fx/spark.png", {{0, 0, 4, 4}}));
    backend_.shutdown();
    ASSERT_TRUE(initialize(64));
    const std::uint64_t before = calls("vkQueueSubmit");
    EXPECT_EQ(backend_.resolveFrames(visualOf("/fx/spark.png")), (ParticleFrameSet{1, 1}));
    EXPECT_EQ(calls("vkQueueSubmit") - before, 1u);
}

// A failing step of initialize leaves what it made for shutdown, which
// releases all of it.
class ParticleBackendFailure : public ParticleGpuFixture,
                               public ::testing::WithParamInterface<const char*> {
protected:
    // GetParam is static, so it can be called before the parameter base is constructed. The faults
    // go in here because the fixture creates its instance and device in its constructor.
    ParticleBackendFailure()
        : ParticleGpuFixture(GetParam()) {}
};

TEST_P(ParticleBackendFailure, FailsAndShutdownReleasesWhatWasMade) {
    const Facts before = liveBuffers();
    const std::uint64_t bytesBefore = VulkanLayerEnvironment::liveMemoryBytes();
    EXPECT_FALSE(initialize(64));
    backend_.shutdown();
    EXPECT_EQ(liveBuffers(), before);
    // The byte count also catches memory that no buffer in the list accounts for, such as an
    // image's.
    EXPECT_EQ(VulkanLayerEnvironment::liveMemoryBytes(), bytesBefore);
}

// A fault must strike after the fixture's own set-up, which needs a working instance, device and
// frame backend.
INSTANTIATE_TEST_SUITE_P(
    Faults, ParticleBackendFailure,
    ::testing::Values("fail=vkCreateBuffer@5:VK_ERROR_OUT_OF_DEVICE_MEMORY",
                      "fail=vkAllocateMemory@11:VK_ERROR_OUT_OF_DEVICE_MEMORY",
                      "fail=vkCreateImage@1:VK_ERROR_OUT_OF_DEVICE_MEMORY",
                      "fail=vkCreateBuffer@12:VK_ERROR_OUT_OF_DEVICE_MEMORY",
                      "fail=vkCreateDescriptorSetLayout@1:VK_ERROR_OUT_OF_HOST_MEMORY",
                      "fail=vkCreatePipelineLayout@2:VK_ERROR_OUT_OF_HOST_MEMORY",
                      "fail=vkCreateShaderModule@1:VK_ERROR_OUT_OF_HOST_MEMORY",
                      "fail=vkCreateGraphicsPipelines@2:VK_ERROR_OUT_OF_HOST_MEMORY"));

} // namespace
} // namespace TeskTest
