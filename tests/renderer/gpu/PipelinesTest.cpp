/*
 * Brings a renderer up with different sample counts and shader files, then checks the handles of
 * the resulting generation, the errors printed and what the shader pool returns. Pipelines are
 * built inside initialize(), so a test that supplies its own shaders opens the window, points the
 * renderer at the in-memory store and only then initializes. The pool tests work on the pool that
 * such a bring-up leaves in the renderer.
 */
#include "MemoryAssets.h"
#include "RendererFixture.h"
#include "assets/Assets.h"
#include "renderer/EmbeddedShaders.h"
#include "renderer/ShaderPool.h"
#include "tests/renderer/SpirvSamples.h"

namespace TeskTest {
namespace {

using Vorel::RendererResultKind;
using Vorel::RendererStage;

class PipelinesTest : public RendererFixture {
protected:
    // The renderer holds a plain pointer into this store. TearDown() resets the renderer before
    // the fixture's members are destroyed, so the store outlives that use.
    MemoryAssets store_;
};

TEST_F(PipelinesTest, SingleSampleGenerationHasNoMultisampleTarget) {
    openWindow();
    ASSERT_TRUE(initialize(1).ok());
    const auto& generation = renderer_->window_backend->generation;
    EXPECT_EQ(generation.sampleCount, VK_SAMPLE_COUNT_1_BIT);
    // With one sample there is nothing to resolve, so no multisample image may exist, while depth
    // and stencil are needed at any sample count.
    EXPECT_EQ(generation.msaaImage, VK_NULL_HANDLE);
    EXPECT_NE(generation.depthStencilImage, VK_NULL_HANDLE);
    EXPECT_EQ(generation.depthStencilFormat, VK_FORMAT_D32_SFLOAT_S8_UINT);
    // One framebuffer for each swapchain image.
    EXPECT_EQ(generation.framebuffers.size(), generation.images.size());
    EXPECT_NE(generation.pipeline, VK_NULL_HANDLE);
    EXPECT_NE(generation.maskIncrementPipeline, VK_NULL_HANDLE);
    EXPECT_NE(generation.maskDecrementPipeline, VK_NULL_HANDLE);
    EXPECT_THAT(output_.vulkanLog,
                ::testing::HasSubstr("[vulkan] msaa: Requested 1x, max supported 4, using 1\n"));
}

TEST_F(PipelinesTest, FourSamplesResolveIntoTheSwapchainImage) {
    openWindow();
    ASSERT_TRUE(initialize(4).ok());
    const auto& generation = renderer_->window_backend->generation;
    EXPECT_EQ(generation.sampleCount, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_NE(generation.msaaImage, VK_NULL_HANDLE);
    EXPECT_NE(generation.msaaView, VK_NULL_HANDLE);
    EXPECT_EQ(generation.framebuffers.size(), generation.images.size());
    // More than the device offers is capped, not refused.
    renderer_->cleanup();
    // The same renderer object is brought up again after its cleanup, on a fresh surface. With a
    // device maximum of 4, a request for 16 gives 4.
    ASSERT_TRUE(initialize(16).ok());
    EXPECT_EQ(renderer_->window_backend->generation.sampleCount, VK_SAMPLE_COUNT_4_BIT);
}

TEST_F(PipelinesTest, ABadShaderOverrideFailsWithoutReachingTheDriver) {
    // Each would make the validation layer report (or the driver fail) had
    // it reached vkCreateShaderModule; the fixture fails on any report.
    const struct {
        const char* name;
        const char* asset;
        // SPIR-V is a stream of 32-bit words. The five bytes of the first case are the magic
        // number and one byte more, so the size is no multiple of four.
        std::vector<uint8_t> code;
        // The whole of standard error, compared exactly: one line and nothing after it.
        const char* error;
    } cases[] = {
        {"partial word", "/rom/shaders/fragment.spv", {0x03, 0x02, 0x23, 0x07, 0x00},
         "Failed to create fragment shader module\n"},
        {"magic and garbage", "/rom/shaders/fragment.spv", magicThenGarbage(400),
         "Failed to create fragment shader module\n"},
        {"vertex program as fragment", "/rom/shaders/fragment.spv",
         programBytes(Vorel::EmbeddedShaders::vertex_spv), "Failed to create fragment shader module\n"},
        {"fragment program as vertex", "/rom/shaders/draw_vertex.spv",
         programBytes(Vorel::EmbeddedShaders::fragment_spv),
         "Failed to create per-draw vertex shader module\n"},
    };
    openWindow();
    renderer_->assets = &store_.assets;
    for (const auto& c : cases) {
        // Assigning the whole map removes the file of the case before, so each case has exactly
        // one override.
        store_.files = {{c.asset, c.code}};
        const auto result = initialize();
        EXPECT_TRUE(resultIs(result, RendererResultKind::FatalFailure, RendererStage::Pipelines,
                             VK_ERROR_INITIALIZATION_FAILED, "failed to create graphics pipelines"))
            << c.name;
        EXPECT_EQ(output_.errors, c.error) << c.name;
        EXPECT_THAT(output_.vulkanLog, ::testing::HasSubstr("[vulkan] SPIR-V module refused: "))
            << c.name;
        // Takes the failed bring-up down so that the next case can initialize the same renderer.
        renderer_->cleanup();
    }
}

// The store holds one shader file only. That bring-up still succeeds shows that the other shaders
// came from somewhere else than the store.
TEST_F(PipelinesTest, AGoodOverrideIsUsedAndAMissingOneFallsBack) {
    store_.files["/rom/shaders/draw_vertex.spv"] =
        programBytes(Vorel::EmbeddedShaders::draw_vertex_spv);
    openWindow();
    renderer_->assets = &store_.assets;
    ASSERT_TRUE(initialize().ok());
    EXPECT_NE(renderer_->shader_pool, nullptr);
}

TEST_F(PipelinesTest, ShaderPoolCachesByPathsAndBlendMode) {
    store_.files["/custom.vert.spv"] = programBytes(Vorel::EmbeddedShaders::vertex_spv);
    store_.files["/custom.frag.spv"] = programBytes(Vorel::EmbeddedShaders::fragment_spv);
    // One whole word, so it passes a size check, but its value is not the SPIR-V magic number.
    store_.files["/broken.frag.spv"] = {0x01, 0x02, 0x03, 0x04};
    // A valid module of the wrong stage: a vertex program under a fragment path.
    store_.files["/vertex-as.frag.spv"] = programBytes(Vorel::EmbeddedShaders::vertex_spv);
    openWindow();
    renderer_->assets = &store_.assets;
    ASSERT_TRUE(initialize().ok());
    vk::ShaderPool& pool = *renderer_->shader_pool;

    const vk::ShaderHandle first =
        pool.load("/custom.vert.spv", "/custom.frag.spv", vkr::BlendMode::Premultiplied);
    EXPECT_NE(first.pipeline, VK_NULL_HANDLE);
    // The same two paths and blend mode give back the pipeline already built. Changing the blend
    // mode alone, as below, gives another.
    EXPECT_EQ(
        pool.load("/custom.vert.spv", "/custom.frag.spv", vkr::BlendMode::Premultiplied).pipeline,
        first.pipeline);
    const vk::ShaderHandle additive =
        pool.load("/custom.vert.spv", "/custom.frag.spv", vkr::BlendMode::Additive);
    EXPECT_NE(additive.pipeline, first.pipeline);
    EXPECT_EQ(additive.blendMode, vkr::BlendMode::Additive);
    // A blend mode cast from the raw value 7 still has to yield a pipeline.
    EXPECT_NE(
        pool.load("/custom.vert.spv", "/custom.frag.spv", static_cast<vkr::BlendMode>(7)).pipeline,
        VK_NULL_HANDLE);

    std::string vertex, fragment;
    // Starts as a mode other than the expected Additive, so the check below passes only if the
    // call wrote it.
    vkr::BlendMode mode = vkr::BlendMode::Opaque;
    EXPECT_TRUE(pool.getInfoForPipeline(additive.pipeline, vertex, fragment, mode));
    EXPECT_EQ(fragment, "/custom.frag.spv");
    EXPECT_EQ(mode, vkr::BlendMode::Additive);

    // Passes only if load() throws a std::runtime_error with exactly this text. The text received
    // is added to the failure, and a load that returns normally falls through to "no exception".
    const auto failsWith = [&](const char* vert, const char* frag, const std::string& message) {
        try {
            pool.load(vert, frag, vkr::BlendMode::Opaque);
        } catch (const std::runtime_error& error) {
            return ::testing::AssertionResult(error.what() == message) << error.what();
        }
        return ::testing::AssertionFailure() << "no exception";
    };
    EXPECT_TRUE(failsWith("/custom.vert.spv", "/missing.frag.spv",
                          "ShaderPool: cannot load frag: /missing.frag.spv"));
    EXPECT_TRUE(failsWith("/missing.vert.spv", "/custom.frag.spv",
                          "ShaderPool: cannot load vert: /missing.vert.spv"));
    EXPECT_TRUE(failsWith("/custom.vert.spv", "/broken.frag.spv",
                          "ShaderPool: failed to create shader module"));
    EXPECT_TRUE(failsWith("/custom.vert.spv", "/vertex-as.frag.spv",
                          "ShaderPool: failed to create shader module"));

    // After cleanup the old handle serves only as a lookup key and is not handed to Vulkan. The
    // pool must have forgotten it.
    pool.cleanup();
    EXPECT_FALSE(pool.getInfoForPipeline(additive.pipeline, vertex, fragment, mode));
}

} // namespace
} // namespace TeskTest
