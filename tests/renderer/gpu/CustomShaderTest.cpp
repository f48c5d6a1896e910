#include "FrameFixture.h"

#include "renderer/EmbeddedShaders.h"
#include "renderer/ShaderPool.h"
#include "tests/renderer/SpirvSamples.h"

#include <functional>

namespace TeskTest {
namespace {

class CustomShaderTest : public FrameFixture {
protected:
    static constexpr const char* vertexPath = "/custom.vert.spv";
    static constexpr const char* fragmentPath = "/custom.frag.spv";

    void useFiles(std::vector<std::uint8_t> vertex) {
        store_.files[vertexPath] = std::move(vertex);
        store_.files[fragmentPath] = programBytes(Vorel::EmbeddedShaders::fragment_spv);
    }
    // A pass of `count` custom-shader draws.
    void queueDraws(int count) {
        const vk::ShaderHandle shader{VK_NULL_HANDLE, vkr::BlendMode::Additive, vertexPath,
                                      fragmentPath};
        Vorel::DrawPass& drawPass = beginPass();
        for (int i = 0; i < count; ++i)
            drawPass.draw(renderer_->getLogicalToNDCTransform(),
                            quad(0, 0, 10, 10, {1, 0, 0, 1}), {}, shader);
        lastPipeline_ = renderer_->draw_queue.lastDraw().pipeline;
    }
    // Frames of `draws` custom-shader draws each; what they printed.
    std::string drawFrames(std::initializer_list<int> draws) {
        std::string printed;
        for (const int count : draws) {
            capture([&] {
                queueDraws(count);
                return renderer_->render();
            });
            printed += output_.errors;
        }
        return printed;
    }
    // How many times a failure to resolve was reported.
    static int rows(const std::string& printed) {
        int found = 0;
        for (auto at = printed.find(failure); at != std::string::npos;
             at = printed.find(failure, at + 1))
            ++found;
        return found;
    }
    static constexpr const char* failure = "Failed to resolve shader";
    VkPipeline mainPipeline() const { return renderer_->window_backend->generation.pipeline; }

    VkPipeline lastPipeline_ = VK_NULL_HANDLE;
};

TEST_F(CustomShaderTest, ABrokenShaderIsReportedOnceUntilItsFilesChange) {
    useFiles(magicThenGarbage(64, 11));
    bringUpOverBlack();
    const std::string first = drawFrames({4, 3, 3});
    EXPECT_EQ(rows(first), 1) << first;
    EXPECT_THAT(first, ::testing::StartsWith("Failed to resolve shader /custom.vert.spv + "
                                             "/custom.frag.spv: ShaderPool: failed to create "
                                             "shader module"));
    EXPECT_EQ(lastPipeline_, mainPipeline()) << "drawn with the main pipeline meanwhile";

    // Other broken bytes are tried, and reported, once more.
    useFiles(magicThenGarbage(64, 12));
    EXPECT_EQ(rows(drawFrames({2, 2})), 1);
    // A missing file is a failure of its own.
    store_.files.erase(vertexPath);
    const std::string missing = drawFrames({2, 2});
    EXPECT_EQ(rows(missing), 1);
    EXPECT_THAT(missing, ::testing::HasSubstr("ShaderPool: cannot load vert: /custom.vert.spv"));
    // Mended files build the pipeline.
    useFiles(programBytes(Vorel::EmbeddedShaders::vertex_spv));
    EXPECT_EQ(drawFrames({2, 2}), "");
    EXPECT_NE(lastPipeline_, mainPipeline());
    std::string vertex, fragment;
    EXPECT_TRUE(renderer_->shader_pool->getPathsForPipeline(lastPipeline_, vertex, fragment));
}

TEST_F(CustomShaderTest, ABrokenShaderIsTriedAgainOnANewDevice) {
    useFiles(magicThenGarbage(64, 11));
    // Bring-up submits three times, each frame once: the device is lost after these three.
    bringUp("fail=vkQueueSubmit@7:VK_ERROR_DEVICE_LOST");
    EXPECT_EQ(rows(drawFrames({4, 3, 3})), 1);
    std::string untilRecovered;
    ASSERT_TRUE(renderUntilRecovery([&] { queueDraws(1); }, &untilRecovered).ok());
    EXPECT_EQ(rows(untilRecovered), 0) << untilRecovered;
    EXPECT_EQ(rows(drawFrames({2, 2})), 1);
}

TEST_F(CustomShaderTest, ACustomShaderDrawsAgainAfterRecovery) {
    useFiles(programBytes(Vorel::EmbeddedShaders::vertex_spv));
    // Bring-up submits three times, the first frame once; the second frame loses the device.
    bringUp("fail=vkQueueSubmit@5:VK_ERROR_DEVICE_LOST");
    renderer_->set_clear_color(0, 0, 0, 1);
    // Half-transparent red twice: additive blending makes it full red, which
    // the main pipeline (premultiplied) would not.
    const vk::ShaderHandle additive{VK_NULL_HANDLE, vkr::BlendMode::Additive, vertexPath,
                                    fragmentPath};
    const auto drawTwice = [&] {
        Vorel::DrawPass& drawPass = beginPass();
        for (int i = 0; i < 2; ++i)
            drawPass.draw(renderer_->getLogicalToNDCTransform(),
                            quad(0, 0, 50, 50, {1, 0, 0, 0.5f}), {}, additive);
    };
    drawTwice();
    EXPECT_TRUE(pixelNear(captureFrame().at(10, 10), redPixel));
    ASSERT_TRUE(renderUntilRecovery(drawTwice).ok());
    drawTwice();
    EXPECT_TRUE(pixelNear(captureFrame().at(10, 10), redPixel));
    EXPECT_EQ(rows(output_.errors), 0);
}

// A handle drawn frame after frame keeps what its key resolved to; whatever
// destroys the pool's pipelines makes it resolve again instead of drawing
// with a destroyed pipeline, and a copy of the handle keeps nothing.
TEST_F(CustomShaderTest, AKeptPipelineIsOnlyUsedWhileItsPoolStillHoldsIt) {
    useFiles(programBytes(Vorel::EmbeddedShaders::vertex_spv));
    bringUpOverBlack();
    const vk::ShaderHandle shader{VK_NULL_HANDLE, vkr::BlendMode::Additive, vertexPath,
                                  fragmentPath};
    // The pipeline a one-draw frame of the handle used, checked to be one
    // the current pool holds.
    const auto drawFrame = [&](const vk::ShaderHandle& handle) {
        beginPass().draw(renderer_->getLogicalToNDCTransform(), quad(0, 0, 10, 10, {1, 0, 0, 1}),
                         {}, handle);
        const VkPipeline used = renderer_->draw_queue.lastDraw().pipeline;
        std::string vertex, fragment;
        EXPECT_TRUE(renderer_->shader_pool->getPathsForPipeline(used, vertex, fragment));
        EXPECT_TRUE(renderFrame().ok());
        return used;
    };
    const VkPipeline first = drawFrame(shader);
    EXPECT_NE(first, mainPipeline());
    EXPECT_EQ(shader.kept.pipeline, first);
    const vk::ShaderHandle copy = shader;
    EXPECT_EQ(copy.kept.pipeline, VK_NULL_HANDLE);

    struct Case {
        const char* name;
        std::function<void()> between;
        bool resolvedAgain;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"the pool's pipelines destroyed",
         [&] {
             // Only once no frame in flight uses them.
             waitForGpu();
             renderer_->shader_pool->cleanup();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t keptGeneration = shader.kept.generation;
        c.between();
        drawFrame(shader);
        EXPECT_EQ(shader.kept.generation != keptGeneration, c.resolvedAgain);
        EXPECT_EQ(shader.kept.generation, renderer_->shader_pool->generation());
    }
}

} // namespace
} // namespace TeskTest
