/*
 * Draws coloured or textured quads through a draw pass, renders them and compares single pixels of
 * the result with expected colours. A typical test begins a pass, queues draws between clip or
 * mask scopes, calls captureFrame(), which renders and reads the frame back, and probes points
 * chosen to tell right from wrong. Two tests also render into an offscreen target and read its
 * texels. Draws go to the fixture's current pass, so a test that wants a fresh start calls
 * beginPass() first. The last test injects a lost device and therefore brings the renderer up
 * itself.
 */
#include "FrameFixture.h"

#include "renderer/CoordinateTransform.h"
#include "renderer/Texture.h"

#include <glm/gtc/matrix_transform.hpp>

namespace TeskTest {
namespace {

constexpr std::array<float, 4> green{0, 1, 0, 1};
constexpr std::array<float, 4> blue{0, 0, 1, 1};

class DrawPixelsTest : public FrameFixture {
protected:
    // Runs before each test body, so the tests of this class start with a working renderer and a
    // black background; a test that needs injected faults can't use this class.
    void SetUp() override {
        bringUpOverBlack();
    }
    glm::mat4 screen() const { return renderer_->getLogicalToNDCTransform(); }
    // A quad over the whole window.
    void fill(const std::array<float, 4>& colour) {
        pass().draw(screen(), quad(0, 0, windowWidth, windowHeight, colour), {});
    }
    // Opens a mask scope shaped like the rectangle, with 0.5 as the alpha cut-off: the default
    // alpha of 1 lets draws through inside it, while 0.4 lets nothing through. Returns whether the
    // scope was accepted; the caller ends it with end_alpha_mask_scope().
    bool mask(float x0, float y0, float x1, float y1, float alpha = 1.0f) {
        return pass().begin_alpha_mask_scope(screen(), quad(x0, y0, x1, y1, {1, 1, 1, alpha}),
                                                 {}, 0.5f);
    }
};

// The first two clips, 0 to 100 and 50 to 200, leave only 50 to 100 on both axes for the red fill.
// The far edge is exclusive: (99, 99) is red and (100, 100) is still blue.
TEST_F(DrawPixelsTest, NestedClipRectanglesClipToTheirIntersection) {
    beginPass();
    fill(blue);
    pass().push_scissor(AABB(Point{0, 0}, Point{100, 100}), glm::mat4(1.0f));
    pass().push_scissor(AABB(Point{50, 50}, Point{200, 200}), glm::mat4(1.0f));
    fill(red);
    pass().pop_scissor();
    // Only the inner clip was popped, so the first one, ending at x = 100, still applies. This
    // rectangle starts at x = 400, which makes the intersection empty, and the green fill must
    // leave no trace.
    pass().push_scissor(AABB(Point{400, 0}, Point{500, 10}), glm::mat4(1.0f));
    fill(green);
    pass().pop_scissor();
    pass().pop_scissor();
    const CapturedFrame frame = captureFrame();
    EXPECT_TRUE(pixelNear(frame.at(75, 75), redPixel));
    EXPECT_TRUE(pixelNear(frame.at(99, 99), redPixel));
    EXPECT_TRUE(pixelNear(frame.at(100, 100), bluePixel));
    EXPECT_TRUE(pixelNear(frame.at(25, 25), bluePixel));
    EXPECT_TRUE(pixelNear(frame.at(150, 150), bluePixel));
    // Entirely outside the window: nothing.
    EXPECT_TRUE(pixelNear(frame.at(windowWidth - 1, 5), bluePixel));
}

// The masks cover 0 to 100 and 50 to 150. Red fills the first, green only their overlap from 50 to
// 100, so (25, 25) stays red and (75, 75) turns green. (125, 125) lies in the inner mask alone and
// must stay black.
TEST_F(DrawPixelsTest, NestedMasksShowEachDrawOnlyInsideEveryEnclosingMask) {
    beginPass();
    ASSERT_TRUE(mask(0, 0, 100, 100));
    fill(red);
    ASSERT_TRUE(mask(50, 50, 150, 150));
    fill(green);
    pass().end_alpha_mask_scope();
    pass().end_alpha_mask_scope();
    // A mask whose alpha never exceeds the cut-off hides its whole scope.
    ASSERT_TRUE(mask(200, 0, 300, 100, 0.4f));
    // At (250, 50) this fill would show if the mask's alpha of 0.4 passed the cut-off of 0.5;
    // black is expected there.
    fill(blue);
    pass().end_alpha_mask_scope();
    const CapturedFrame frame = captureFrame();
    EXPECT_TRUE(pixelNear(frame.at(25, 25), redPixel));
    EXPECT_TRUE(pixelNear(frame.at(75, 75), greenPixel));
    EXPECT_TRUE(pixelNear(frame.at(125, 125), blackPixel));
    EXPECT_TRUE(pixelNear(frame.at(250, 50), blackPixel));
    EXPECT_TRUE(pixelNear(frame.at(200, 200), blackPixel));
}

TEST_F(DrawPixelsTest, The255thNestedMaskIsRefusedAndTheDeepestStillDraws) {
    beginPass();
    for (int level = 1; level <= 254; ++level)
        ASSERT_TRUE(mask(0, 0, 100, 100)) << level;
    EXPECT_FALSE(mask(0, 0, 100, 100));
    fill(green);
    // One end for each begin, the refused one included: 254 accepted scopes and one refusal make
    // 255 ends. Leaving out the last would keep the outermost mask in force.
    for (int level = 0; level < 255; ++level)
        pass().end_alpha_mask_scope();
    // Drawn with all scopes ended, so it must reach (150, 150), which lies outside every mask, as
    // well as (50, 50) inside them.
    fill(red);
    const CapturedFrame frame = captureFrame();
    EXPECT_TRUE(pixelNear(frame.at(50, 50), redPixel));
    EXPECT_TRUE(pixelNear(frame.at(150, 150), redPixel));
}

// A grid of small quads in runs that clip rectangles break, drawn in two
// frames of which the second has many more draws than the first took room
// for: each quad lands in its cell, and the quad drawn last covers the first.
TEST_F(DrawPixelsTest, RunsOfDrawsKeepTheirPlacesAndOrderAsAFrameGrows) {
    // The larger cell comes first on purpose: going from 32 to 10 pixels gives roughly ten times
    // as many quads, so the second frame has to outgrow the first.
    for (const int cell : {32, 10}) {
        beginPass();
        // Integer division drops a partial column or row at the window's edge, so every cell lies
        // wholly inside the window.
        const int columns = windowWidth / cell;
        const int rows = windowHeight / cell;
        for (int i = 0; i < columns * rows; ++i) {
            const auto x = static_cast<float>(i % columns * cell);
            const auto y = static_cast<float>(i / columns * cell);
            // Every seventh quad gets a clip equal to its own cell. That changes no pixel but
            // interrupts the run of draws that share their state.
            const bool clipped = i % 7 == 0;
            if (clipped)
                pass().push_scissor(AABB(Point{x, y}, Point{x + cell, y + cell}), glm::mat4(1.0f));
            pass().draw(screen(), quad(x, y, x + cell, y + cell, i % 2 ? green : red), {});
            if (clipped)
                pass().pop_scissor();
        }
        // Covers cell 0, which was drawn first in red, so blue at its centre proves that the order
        // was kept.
        pass().draw(screen(), quad(0, 0, cell, cell, blue), {});
        const CapturedFrame frame = captureFrame();
        EXPECT_TRUE(pixelNear(frame.at(cell / 2, cell / 2), bluePixel)) << cell;
        // Cell 0 is left out because blue covers it. The others are an odd and an even neighbour,
        // a clipped cell (7), one in the second row (columns + 3 lands at column 3, row 1) and the
        // very last.
        for (const int i : {1, 2, 7, columns + 3, columns * rows - 1}) {
            const Pixel expected = i % 2 ? greenPixel : redPixel;
            EXPECT_TRUE(pixelNear(frame.at(i % columns * cell + cell / 2,
                                           i / columns * cell + cell / 2),
                                  expected))
                << "cell " << i << " of " << cell << " pixels";
        }
    }
}

// The overlay's 10 by 10 quad is moved by (20, 30), so it covers x 20 to 30 and y 30 to 40. (25,
// 35) must be blue although red fills the window, and (15, 35), just left of it, stays red.
TEST_F(DrawPixelsTest, TheOverlayIsDrawnLastInPhysicalPixels) {
    renderer_->set_presentation_overlay(quad(0, 0, 10, 10, blue),
                                        glm::translate(glm::mat4(1.0f), glm::vec3(20, 30, 0)));
    beginPass();
    fill(red);
    const CapturedFrame frame = captureFrame();
    EXPECT_TRUE(pixelNear(frame.at(25, 35), bluePixel));
    EXPECT_TRUE(pixelNear(frame.at(15, 35), redPixel));
    // A null model takes the overlay away, so the same point must show the red fill in the next
    // frame.
    renderer_->set_presentation_overlay(nullptr, glm::mat4(1.0f));
    fill(red);
    EXPECT_TRUE(pixelNear(captureFrame().at(25, 35), redPixel));
}

// The red quad covers only the left half of the 64 by 64 target, so the right half shows the blue
// clear colour. The same split is checked twice: in the texels read back, and on screen after
// drawing the texture at its own size.
TEST_F(DrawPixelsTest, AnElementRenderedIntoATextureIsDrawnFromIt) {
    vk::Texture* target = renderer_->texturePool->create_render_target(
        "element", 64, 64, false, renderer_->get_color_format());
    ASSERT_NE(target, nullptr);
    // The projection must be the one for 64 by 64, not screen(), because these draws end up in the
    // target instead of the window.
    pass().draw(Vorel::CoordinateTransform::createLogicalToNDCTransform(64, 64),
                    quad(0, 0, 32, 64, red), {});
    // The clear colour goes in as given.
    ASSERT_TRUE(renderer_->render_element_to_texture(*target, 64, 64, {0, 0, 1, 1},
                                                     glm::mat4(1.0f)));
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(renderer_->read_texture_rgba(*target, 64, 64, pixels));
    // CapturedFrame serves here only for its at() lookup; the pixels come from the texture, not
    // from a presented frame.
    const CapturedFrame texels{pixels, 64, 64};
    EXPECT_TRUE(pixelNear(texels.at(10, 10), redPixel));
    EXPECT_TRUE(pixelNear(texels.at(50, 10), bluePixel));

    beginPass();
    pass().draw(screen(), quad(0, 0, 64, 64, {1, 1, 1, 1}),
                    renderer_->texturePool->handle("element"));
    const CapturedFrame frame = captureFrame();
    EXPECT_TRUE(pixelNear(frame.at(10, 30), redPixel));
    EXPECT_TRUE(pixelNear(frame.at(50, 30), bluePixel));
    EXPECT_TRUE(pixelNear(frame.at(100, 30), blackPixel));
}

// Rendering into a target leaves a framebuffer in the offscreen pass cache. Once the target is
// destroyed the entry must go too, or a later target whose image gets the same handle value could
// be matched with the old framebuffer.
TEST_F(DrawPixelsTest, ADestroyedRenderTargetLeavesNothingInTheOffscreenPassCache) {
    const glm::mat4 target = Vorel::CoordinateTransform::createLogicalToNDCTransform(64, 64);
    auto renderInto = [&](const std::string& key, const std::array<float, 4>& colour) {
        vk::Texture* texture = renderer_->texturePool->create_render_target(
            key, 64, 64, false, renderer_->get_color_format());
        pass().draw(target, quad(0, 0, 64, 64, colour), {});
        EXPECT_TRUE(renderer_->render_element_to_texture(*texture, 64, 64, {0, 0, 0, 1},
                                                         glm::mat4(1.0f)));
        return texture;
    };
    renderInto("first", red);
    ASSERT_NE(renderer_->offscreen_backend->passCacheFramebuffer(), VK_NULL_HANDLE);
    ASSERT_TRUE(renderer_->texturePool->unload("first"));
    // Vulkan forbids destroying an image that submitted work still uses, so the GPU has to finish
    // before tick_cleanup() can be expected to destroy the target.
    waitForGpu();
    renderer_->texturePool->tick_cleanup();
    EXPECT_EQ(renderer_->offscreen_backend->passCacheFramebuffer(), VK_NULL_HANDLE);

    // A target of the same size (whose image may reuse the freed handle) draws into itself.
    vk::Texture* second = renderInto("second", green);
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(renderer_->read_texture_rgba(*second, 64, 64, pixels));
    EXPECT_TRUE(pixelNear(CapturedFrame{pixels, 64, 64}.at(32, 32), greenPixel));
}

TEST_F(DrawPixelsTest, DrawsThatNoFrameRecordedAreDroppedByTheNextPass) {
    beginPass();
    fill(red);
    auto kept = quad(0, 0, 10, 10, green);
    pass().draw(screen(), kept, {});
    // One reference is the local variable, the other belongs to the queued draw. The count falls
    // back to 1 when the next pass drops that draw, and the red fill vanishes with it.
    EXPECT_EQ(kept.use_count(), 2);
    beginPass();
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_TRUE(pixelNear(captureFrame().at(50, 50), blackPixel));
}

// A row of cells, each drawn right after a draw that shares all its state
// but one thing (or nothing): every cell shows its own texture, and clip
// rectangles and masks apply to exactly the draws inside them.
TEST_F(DrawPixelsTest, EachDrawInARowBindsWhatDiffersFromTheDrawBefore) {
    for (const auto& [key, texel] :
         {std::pair{"green", std::array<std::uint8_t, 4>{0, 255, 0, 255}},
          std::pair{"blue", std::array<std::uint8_t, 4>{0, 0, 255, 255}}})
        renderer_->texturePool->create_from_rgba(key, texel.data(), 1, 1, false,
                                                 vkr::TextureSemantic::Colour);
    const vk::TextureHandle greenTexture = renderer_->texturePool->handle("green");
    const vk::TextureHandle blueTexture = renderer_->texturePool->handle("blue");
    constexpr Pixel whitePixel{255, 255, 255, 255};
    enum class Kind { Plain, WithParameters, Clipped, Masked };
    struct Cell {
        Kind kind;
        const vk::TextureHandle* texture;
        Pixel expected;
    };
    // A default handle names no texture; a white quad drawn with it is expected to come out white.
    const vk::TextureHandle none;
    // The order matters, since each entry tests the step from the one before: same texture again,
    // another texture, no texture, extra parameters, then a clip and a mask. A plain draw with the
    // same blue texture follows each of the last two, so a clip or mask that lingered would hide
    // it.
    const std::array cells{
        Cell{Kind::Plain, &greenTexture, greenPixel},
        Cell{Kind::Plain, &greenTexture, greenPixel},
        Cell{Kind::Plain, &blueTexture, bluePixel},
        Cell{Kind::Plain, &none, whitePixel},
        Cell{Kind::WithParameters, &greenTexture, greenPixel},
        Cell{Kind::Plain, &none, whitePixel},
        Cell{Kind::Clipped, &blueTexture, bluePixel},
        Cell{Kind::Plain, &blueTexture, bluePixel},
        Cell{Kind::Plain, &greenTexture, greenPixel},
        Cell{Kind::Masked, &blueTexture, bluePixel},
        Cell{Kind::Plain, &blueTexture, bluePixel},
        Cell{Kind::Plain, &greenTexture, greenPixel},
    };
    constexpr float size = 10.0f;
    beginPass();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const float x = size * static_cast<float>(i);
        const Cell& cell = cells[i];
        // Clipped and masked draws cover the cell before too, which they must leave.
        const bool limited = cell.kind == Kind::Clipped || cell.kind == Kind::Masked;
        // A limited square starts one cell early. Cell 6, for example, is drawn from x = 50 to 70
        // but clipped to 60 to 70; without the clip it would paint blue over the white cell 5.
        const auto square = quad(limited ? x - size : x, 0, x + size, size, {1, 1, 1, 1});
        if (cell.kind == Kind::Clipped)
            pass().push_scissor(AABB(Point{x, 0}, Point{x + size, size}), glm::mat4(1.0f));
        if (cell.kind == Kind::Masked) {
            ASSERT_TRUE(mask(x, 0, x + size, size));
        }
        // The two zero vectors must not affect the colour: this cell still expects the texture's
        // green.
        if (cell.kind == Kind::WithParameters)
            pass().draw(screen(), square, *cell.texture, glm::vec4(0.0f), glm::vec4(0.0f));
        else
            pass().draw(screen(), square, *cell.texture);
        if (cell.kind == Kind::Clipped)
            pass().pop_scissor();
        if (cell.kind == Kind::Masked)
            pass().end_alpha_mask_scope();
    }
    const CapturedFrame frame = captureFrame();
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_TRUE(pixelNear(frame.at(static_cast<int>(i) * 10 + 5, 5), cells[i].expected))
            << "cell " << i;
}

// Draws of one mesh in a row: each reads its own matrix and tint, and
// translucent ones stacked on one spot blend in the order they were drawn,
// exactly as when a change of clip rectangle draws each on its own; with
// runs drawn indirectly and, as on devices without that, one by one.
class MergedDrawPixelsTest : public DrawPixelsTest,
                             public ::testing::WithParamInterface<bool> {};

TEST_P(MergedDrawPixelsTest, DrawsOfOneMeshInARowKeepTheirOwnPlaceTintAndOrder) {
    // Overrides what the backend chose during bring-up, and has to happen before the frame is
    // rendered so that its draws take the path under test.
    renderer_->window_backend->multiDrawIndirect = GetParam();
    const std::array<glm::vec4, 3> tints{glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1),
                                         glm::vec4(0, 0, 1, 1)};
    // The translation is applied before the projection, so x is in logical pixels.
    const auto at = [this](float x) {
        return screen() * glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, 0.0f));
    };
    beginPass();
    const auto square = quad(0, 0, 20, 20, {1, 1, 1, 1});
    for (std::size_t i = 0; i < tints.size(); ++i)
        pass().draw(at(20.0f * static_cast<float>(i)), square, {}, tints[i]);
    // Meshes of the same content made apart, stacked in a row, then each
    // drawn alone between two clip rectangles.
    for (std::size_t i = 0; i < tints.size(); ++i)
        pass().draw(at(100.0f), quad(0, 0, 20, 20, {1, 1, 1, 0.5f}), {}, tints[i]);
    // Clipping the first and third draw breaks up the run, which makes this stack the reference
    // for the one at x = 100. The clip matches the square exactly and so hides nothing.
    for (std::size_t i = 0; i < tints.size(); ++i) {
        const bool clipped = i % 2 == 0;
        if (clipped)
            pass().push_scissor(AABB(Point{140, 0}, Point{160, 20}), glm::mat4(1.0f));
        pass().draw(at(140.0f), quad(0, 0, 20, 20, {1, 1, 1, 0.5f}), {}, tints[i]);
        if (clipped)
            pass().pop_scissor();
    }
    const CapturedFrame frame = captureFrame();
    EXPECT_TRUE(pixelNear(frame.at(10, 10), redPixel));
    EXPECT_TRUE(pixelNear(frame.at(30, 10), greenPixel));
    EXPECT_TRUE(pixelNear(frame.at(50, 10), bluePixel));
    EXPECT_TRUE(pixelNear(frame.at(70, 10), blackPixel));
    // Both stacks hold the same layers, so they must agree exactly, hence the tolerance of 0
    // instead of the usual 2.
    const Pixel alone = frame.at(150, 10);
    EXPECT_TRUE(pixelNear(frame.at(110, 10), alone, 0));
    // Blue, drawn last, outweighs green, which outweighs red.
    EXPECT_GT(alone[2], alone[1]);
    // With alpha 0.5 each later layer halves what lies below it: over black, red would end near
    // 1/8, green near 1/4 and blue near 1/2. Any other drawing order would break these
    // comparisons.
    EXPECT_GT(alone[1], alone[0]);
    EXPECT_GT(alone[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, MergedDrawPixelsTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? "Indirect" : "Direct";
});

// Derives from FrameFixture directly, because DrawPixelsTest would already have brought up a
// renderer without the fault.
class RecoveredDrawsTest : public FrameFixture {};

TEST_F(RecoveredDrawsTest, TexturedDrawsDrawAgainAfterRecovery) {
    // The sixth queue submission must fall in the second frame: the first is captured normally and
    // the next must report recovery. Anything that submits work earlier shifts the count, so the
    // number has to follow such a change.
    bringUp("fail=vkQueueSubmit@6:VK_ERROR_DEVICE_LOST");
    renderer_->set_clear_color(0, 0, 0, 1);
    const std::uint8_t greenTexel[] = {0, 255, 0, 255};
    renderer_->texturePool->create_from_rgba("green", greenTexel, 1, 1, false,
                                             vkr::TextureSemantic::Colour);
    const vk::TextureHandle texture = renderer_->texturePool->handle("green");
    const auto draw = [&] {
        beginPass();
        pass().draw(renderer_->getLogicalToNDCTransform(), quad(0, 0, 50, 50, {1, 1, 1, 1}),
                        texture);
    };
    draw();
    EXPECT_TRUE(pixelNear(captureFrame().at(10, 10), greenPixel));
    waitForGpu();
    draw();
    EXPECT_EQ(renderFrame().stage, Vorel::RendererStage::Recovery);
    EXPECT_TRUE(renderer_->redraw_needed());
    // The owner uploads its texture again; the kept handle follows the key.
    renderer_->texturePool->create_from_rgba("green", greenTexel, 1, 1, false,
                                             vkr::TextureSemantic::Colour);
    draw();
    EXPECT_TRUE(pixelNear(captureFrame().at(10, 10), greenPixel));
}

} // namespace
} // namespace TeskTest
