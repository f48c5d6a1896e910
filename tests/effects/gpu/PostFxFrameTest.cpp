/*
 * Draws small known frames through post-processing passes and checks single pixels of the captured
 * image. Most tests configure the passes, queue a red scene and a green UI with the UI boundary
 * marked between them, then capture. The invert shader turns each colour into its complement, so a
 * pixel tells whether it was processed. Draws and the boundary hold for one frame, so they are
 * queued again before each capture.
 */
#include "PostFxFixture.h"

#include "renderer/EmbeddedShaders.h"
#include "renderer/ShaderPool.h"
#include "tests/renderer/SpirvSamples.h"

#include <glm/gtc/matrix_transform.hpp>

namespace TeskTest {
namespace {

constexpr std::array<float, 4> green{0, 1, 0, 1};
constexpr std::array<float, 4> blue{0, 0, 1, 1};
// The first three are what inverting black, red and green gives, so they stand for the processed
// background, scene and UI. Yellow would be inverted blue.
constexpr Pixel whitePixel{255, 255, 255, 255};
constexpr Pixel cyanPixel{0, 255, 255, 255};
constexpr Pixel magentaPixel{255, 0, 255, 255};
constexpr Pixel yellowPixel{255, 255, 0, 255};

// Frames drawn through the passes of the test shaders over a black clear
// colour: a red scene on the left, a green UI on the right.
class PostFxFrameTest : public PostFxFixture {
protected:
    void bringUpOverBlackWith(int samples) {
        bringUpWith(samples);
        renderer_->set_clear_color(0, 0, 0, 1);
    }
    glm::mat4 screen() const { return renderer_->getLogicalToNDCTransform(); }
    void queueSceneAndUi() {
        // The order matters: draws queued before the boundary count as scene, those after it as
        // UI.
        beginPass().draw(screen(), quad(0, 0, 100, 100, red), {});
        renderer_->mark_post_fx_ui_boundary();
        pass().draw(screen(), quad(200, 0, 300, 100, green), {});
    }
    // The scene, the UI and the background.
    std::array<Pixel, 3> sceneUiAndBackground() {
        const CapturedFrame frame = captureFrame();
        // The points lie inside the red square, inside the green one, and below both, where only
        // the clear colour shows.
        return {frame.at(50, 50), frame.at(250, 50), frame.at(150, 200)};
    }
    void expectPixels(const std::array<Pixel, 3>& actual, const std::array<Pixel, 3>& expected) {
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_TRUE(pixelNear(actual[i], expected[i])) << "point " << i;
    }
};

TEST_F(PostFxFrameTest, AUiPassProcessesTheWholeFrameAndTheOverlayIsDrawnOverItUnprocessed) {
    bringUpOverBlackWith(1);
    renderer_->set_post_fx_config({true, {effectPass("invert", "invert.frag.spv")}});
    // A 10 by 10 square moved by (20, 30) covers x 20 to 30 and y 30 to 40, on top of the red
    // scene. The point (25, 35) is its centre, and blue there means that the pass did not touch
    // it.
    renderer_->set_presentation_overlay(quad(0, 0, 10, 10, blue),
                                        glm::translate(glm::mat4(1.0f), glm::vec3(20, 30, 0)));
    queueSceneAndUi();
    const CapturedFrame frame = captureFrame();
    expectPixels({frame.at(50, 50), frame.at(250, 50), frame.at(150, 200)},
                 {cyanPixel, magentaPixel, whitePixel});
    EXPECT_TRUE(pixelNear(frame.at(25, 35), bluePixel));
    EXPECT_EQ(output_.errors, "");
}

struct SceneOnlyCase {
    int samples;
    // A multisampled frame is not split: its UI is processed too.
    Pixel ui;
};

class PostFxSceneOnlyTest : public PostFxFrameTest,
                            public ::testing::WithParamInterface<SceneOnlyCase> {};

TEST_P(PostFxSceneOnlyTest, ASceneOnlyPassProcessesTheDrawsBeforeTheUiBoundary) {
    bringUpOverBlackWith(GetParam().samples);
    // The last argument, 0, limits the pass to the scene, where the helper's default of 1
    // processes the UI as well.
    renderer_->set_post_fx_config({true, {effectPass("invert", "invert.frag.spv", 0)}});
    queueSceneAndUi();
    expectPixels(sceneUiAndBackground(), {cyanPixel, GetParam().ui, whitePixel});
    // No boundary marked: the frame is not split.
    beginPass().draw(screen(), quad(200, 0, 300, 100, green), {});
    // The green square now counts as scene and is inverted even with one sample, which also shows
    // that the earlier boundary did not carry over. The left point is white because no red square
    // was queued this time.
    expectPixels(sceneUiAndBackground(), {whitePixel, magentaPixel, whitePixel});
}

INSTANTIATE_TEST_SUITE_P(Samples, PostFxSceneOnlyTest,
                         ::testing::Values(SceneOnlyCase{1, greenPixel},
                                           SceneOnlyCase{4, magentaPixel}));

TEST_F(PostFxFrameTest, TintedMeshesAndMasksDrawInTheScenePassAsInTheWindow) {
    bringUpOverBlackWith(1);
    renderer_->set_post_fx_config({true, {effectPass("invert", "invert.frag.spv", 0)}});
    // The quads are white, so the colours come from the tints alone, and a tint lost in the scene
    // pass would show.
    const std::array<float, 4> white{1, 1, 1, 1};
    const struct {
        const char* name;
        // The mask shape's alpha comes from its tint; the cut-off is 0.5.
        float maskAlpha;
        Pixel scene;
    } cases[] = {
        {"inside the mask", 0.8f, cyanPixel},
        {"mask too transparent", 0.3f, whitePixel},
    };
    for (const auto& c : cases) {
        Vorel::DrawPass& drawPass = beginPass();
        // A mask alpha of 0.8 passes the 0.5 cut-off, and the red quad becomes cyan. At 0.3 the
        // quad is cut away, and the black behind it becomes white.
        drawPass.begin_alpha_mask_scope(screen(), quad(0, 0, 100, 100, white), {}, 0.5f,
                                        {1, 1, 1, c.maskAlpha});
        drawPass.draw(screen(), quad(0, 0, 100, 100, white), {}, glm::vec4(1, 0, 0, 1));
        drawPass.end_alpha_mask_scope();
        renderer_->mark_post_fx_ui_boundary();
        // Drawn after the mask scope has ended and after the boundary, so it stays plain green in
        // both cases.
        drawPass.draw(screen(), quad(200, 0, 300, 100, white), {}, glm::vec4(0, 1, 0, 1));
        const auto pixels = sceneUiAndBackground();
        EXPECT_TRUE(pixelNear(pixels[0], c.scene)) << c.name;
        EXPECT_TRUE(pixelNear(pixels[1], greenPixel)) << c.name;
        EXPECT_TRUE(pixelNear(pixels[2], whitePixel)) << c.name;
    }
    EXPECT_EQ(output_.errors, "");
}

TEST_F(PostFxFrameTest, PassesSkippedBetweenOthersLeaveNoGapInThePingPong) {
    bringUpOverBlackWith(1);
    // This pass fills the frame with its parameter colour whatever it is given, so all three
    // points should agree after it.
    auto constant = effectPass("constant", "slot0.frag.spv");
    constant.params.emplace("colour", glm::vec4(1, 0, 0, 1));
    auto off = effectPass("off", "invert.frag.spv");
    off.enabled = false;
    // Of the four passes one is disabled and one has no usable program. If either still swapped
    // the targets, invert would read an image that the constant pass had not written.
    renderer_->set_post_fx_config({true,
                                   {constant, off, effectPass("failed", "bad.spv"),
                                    effectPass("invert", "invert.frag.spv")}});
    queueSceneAndUi();
    const auto withSkipped = sceneUiAndBackground();
    expectPixels(withSkipped, {cyanPixel, cyanPixel, cyanPixel});
    renderer_->set_post_fx_config({true, {constant, effectPass("invert", "invert.frag.spv")}});
    queueSceneAndUi();
    EXPECT_EQ(sceneUiAndBackground(), withSkipped);
    // One pass leaves its result in the other target.
    renderer_->set_post_fx_config({true, {constant}});
    queueSceneAndUi();
    expectPixels(sceneUiAndBackground(), {redPixel, redPixel, redPixel});
}

TEST_F(PostFxFrameTest, AParameterChangeShowsInTheNextFrameWithoutARebuild) {
    bringUpOverBlackWith(1);
    auto constant = effectPass("constant", "slot0.frag.spv");
    constant.params.emplace("colour", glm::vec4(1, 0, 0, 1));
    renderer_->set_post_fx_config({true, {constant}});
    queueSceneAndUi();
    EXPECT_TRUE(pixelNear(captureFrame().at(150, 200), redPixel));
    // Kept to show at the end that a new parameter value reaches the shader through the existing
    // pipeline.
    const VkPipeline pipeline = backend().passGpu()[0].pipeline();
    // Every frame slot takes the new value.
    renderer_->set_post_fx_param("constant", "colour", glm::vec4(0, 0, 1, 1));
    // Several frames in a row, so that a frame slot still holding the old red would show up.
    for (int frame = 0; frame < 3; ++frame) {
        queueSceneAndUi();
        EXPECT_TRUE(pixelNear(captureFrame().at(150, 200), bluePixel)) << frame;
    }
    EXPECT_EQ(backend().passGpu()[0].pipeline(), pipeline);
}

TEST_F(PostFxFrameTest, AHalfSizeRenderExtentWithoutPassesFillsTheWholeImage) {
    bringUpWith(1);
    renderer_->set_clear_color(0, 0, 0, 0);
    renderer_->set_render_size(windowWidth / 2, windowHeight / 2);
    // In a 320 by 240 window the render size is 160 by 120, and this quad covers its left 80 by
    // 120. Scaled up by two it fills the left half of the window, so both (5, 5) and (155, 235)
    // are red.
    beginPass().draw(screen(), quad(0, 0, windowWidth / 4, windowHeight / 2, red), {});
    const CapturedFrame frame = captureFrame();
    ASSERT_EQ(frame.width, windowWidth);
    EXPECT_TRUE(pixelNear(frame.at(5, 5), redPixel));
    EXPECT_TRUE(pixelNear(frame.at(windowWidth / 2 - 5, windowHeight - 5), redPixel));
    // Where nothing was drawn the window stays as transparent as cleared.
    EXPECT_TRUE(pixelNear(frame.at(windowWidth - 5, windowHeight - 5), {0, 0, 0, 0}));
}

TEST_F(PostFxFrameTest, CustomPipelinesAreDrawnInTheScenePassAndOnlyOneFailureIsSaid) {
    store_.files["/custom.vert.spv"] = programBytes(Vorel::EmbeddedShaders::vertex_spv);
    store_.files["/custom.frag.spv"] = programBytes(Vorel::EmbeddedShaders::fragment_spv);
    bringUpOverBlackWith(1);
    renderer_->set_post_fx_config({true, {effectPass("invert", "invert.frag.spv")}});
    // Two pipelines the renderer's pool does not know: no paths to build them from.
    std::array<VkPipeline, 2> unknown{};
    // Created directly through the pool's builder, so the renderer cannot map the handles back to
    // shader paths, and the test has to destroy them itself.
    for (VkPipeline& pipeline : unknown)
        pipeline = renderer_->shader_pool->createPipeline(
            store_.files["/custom.vert.spv"], store_.files["/custom.frag.spv"],
            vkr::BlendMode::Premultiplied);
    // Has no pipeline but does carry both shader paths, so this draw can get a pipeline for the
    // scene pass, unlike the two unknown ones.
    const vk::ShaderHandle custom{VK_NULL_HANDLE, vkr::BlendMode::Premultiplied,
                                  "/custom.vert.spv", "/custom.frag.spv"};
    std::string printed;
    for (int frame = 0; frame < 2; ++frame) {
        beginPass().draw(screen(), quad(0, 0, 100, 100, red), {}, custom);
        for (std::size_t i = 0; i < unknown.size(); ++i) {
            // The two quads span x 200 to 250 and 250 to 300, together the usual green square. The
            // draw holds a raw pointer to the model, so modelOwner has to keep it alive after this
            // loop body ends.
            auto model = quad(200.0f + 50.0f * i, 0, 250.0f + 50.0f * i, 100, green);
            Vorel::PendingDraw& draw = renderer_->draw_queue.append();
            draw.mvp = screen();
            draw.model = model.get();
            draw.modelOwner = model;
            draw.pipeline = unknown[i];
        }
        // The UI point is still inverted green: a draw whose pipeline cannot be resolved falls
        // back to the default one and is not lost.
        expectPixels(sceneUiAndBackground(), {cyanPixel, magentaPixel, whitePixel});
        printed += output_.errors;
    }
    // Two unknown pipelines over two frames make four fallbacks, yet the text gathered from both
    // frames holds a single line.
    EXPECT_EQ(printed, "[postfx] Could not resolve shader paths for custom pipeline in postfx "
                       "scene pass; using default pipeline\n");
    // A pipeline must not be destroyed while submitted work may still use it.
    waitForGpu();
    for (VkPipeline pipeline : unknown)
        vkDestroyPipeline(renderer_->window_backend->device, pipeline, nullptr);
}

} // namespace
} // namespace TeskTest
