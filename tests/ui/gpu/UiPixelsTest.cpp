/*
 * Draws small UI trees with the renderer and reads single pixels back to check clipping, masking,
 * group opacity and the lifetime of composite textures. add() puts coloured boxes into the tree
 * with bounds set by hand, drawFrame() prepares and draws them without a layout pass, and level()
 * turns the linear result of a blend into the byte expected in the captured frame. Table-driven
 * tests start each case with a new tree, so boxes of an earlier case are not drawn again.
 */
#include "FrameFixture.h"
#include "renderer/TexturePool.h"
#include "scene/Box.h"
#include "tests/ui/UiTreeFixture.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace TeskTest {
namespace {

// Channels are linear. 0 and 1 are the same in linear and sRGB form, so these colours need no
// level() when drawn opaque.
constexpr glm::vec4 red{1, 0, 0, 1};
constexpr glm::vec4 green{0, 1, 0, 1};
constexpr glm::vec4 blue{0, 0, 1, 1};

// A window-sized UI tree drawn on a renderer over black, its elements boxes
// whose bounds are set by hand.
class UiPixelsTest : public FrameFixture {
protected:
    void SetUp() override {
        bringUpOverBlack();
    }
    // A box of the colour filling `shape`, drawn at the element whose
    // bounds are `bounds` (the shape by default).
    int32_t add(int32_t parent, AABB shape, const glm::vec4& colour,
                std::optional<AABB> bounds = {}) {
        // A negative parent asks for a new root.
        const int32_t id = parent < 0 ? tree_.root() : tree_.child(parent);
        Vorel::UiElement& element = tree_.at(id);
        // The box starts at the origin and takes only the size of `shape`. Its place on screen
        // comes from the element's bounds, so the two can differ in size, which the clip test
        // uses.
        element.renderable =
            std::make_shared<Vorel::Box>(AABB(Point(0, 0), shape.size), 0.0f, 1, colour);
        element.bounds = bounds.value_or(shape);
        return id;
    }
    Vorel::UiElement& at(int32_t id) { return tree_.at(id); }
    // The stored 8-bit level of a linear intensity in the window's format.
    int level(float linear) const {
        // The sRGB formats encode on writing, so the same intensity is stored differently: 0.5
        // becomes 188 there and 128 in a plain format. The power formula is the sRGB curve above
        // about 0.0031, which covers the 0.25, 0.4 and 0.5 used here.
        const VkFormat format = renderer_->get_color_format();
        const bool encoded = format == VK_FORMAT_B8G8R8A8_SRGB || format == VK_FORMAT_R8G8B8A8_SRGB;
        const float stored = encoded ? 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f : linear;
        return static_cast<int>(std::lround(stored * 255.0f));
    }
    // Prepares without laying out (the bounds stay as set) and draws.
    CapturedFrame drawFrame() {
        // Roots are enough, as children are prepared through their parent. Drawing comes after
        // this loop because it uses what was prepared.
        for (const uint64_t root : tree_.ui->roots) {
            tree_.ui->prepareElement(at(static_cast<int32_t>(root)), 1.0, 1.0f);
        }
        tree_.ui->drawPrepared(*renderer_);
        return captureFrame();
    }

    // As large as the window, so bounds and sampled pixels share coordinates.
    UiTest::UiTree tree_{Point(windowWidth, windowHeight)};
};

AABB box(float x0, float y0, float x1, float y1) {
    return AABB(Point(x0, y0), Point(x1, y1));
}

TEST_F(UiPixelsTest, ChildrenDrawOverTheirParentInsideItsClipRectangle) {
    // Red 200 wide, clipped to its 100-wide bounds; green over it, clipped too.
    const int32_t parent = add(-1, box(0, 0, 200, 100), red);
    // Narrows the bounds while the red shape stays 200 wide, so black to the right of 100 can only
    // come from the clip.
    at(parent).bounds = box(0, 0, 100, 100);
    at(parent).clipToBounds = true;
    add(parent, box(50, 50, 150, 150), green);
    // A later root outside the rectangle, which shows that the clip ends with its subtree.
    add(-1, box(200, 200, 220, 220), blue);
    const CapturedFrame frame = drawFrame();
    EXPECT_TRUE(pixelNear(frame.at(25, 25), redPixel));
    EXPECT_TRUE(pixelNear(frame.at(75, 75), greenPixel));
    // Three points outside the clip: in red's overhang, in green's to the right, and in green's
    // below.
    EXPECT_TRUE(pixelNear(frame.at(150, 25), blackPixel));
    EXPECT_TRUE(pixelNear(frame.at(120, 75), blackPixel));
    EXPECT_TRUE(pixelNear(frame.at(75, 120), blackPixel));
    EXPECT_TRUE(pixelNear(frame.at(210, 210), bluePixel));
}

TEST_F(UiPixelsTest, AMaskShowsItsSubtreeOnlyInsideItsOwnShape) {
    const int32_t mask = add(-1, box(20, 20, 60, 60), red);
    at(mask).clipToMask = true;
    // The child fills the window, so a mask that failed would show blue at every sampled point
    // outside it.
    add(mask, box(0, 0, windowWidth, windowHeight), blue);
    add(-1, box(100, 100, 120, 120), green);
    const CapturedFrame frame = drawFrame();
    EXPECT_TRUE(pixelNear(frame.at(40, 40), bluePixel));
    EXPECT_TRUE(pixelNear(frame.at(10, 10), blackPixel));
    EXPECT_TRUE(pixelNear(frame.at(80, 40), blackPixel));
    // Drawn after the mask as a separate root, so the mask must no longer apply.
    EXPECT_TRUE(pixelNear(frame.at(110, 110), greenPixel));
}

TEST_F(UiPixelsTest, AMaskCutsAtItsShapesAlphaAndHalfTransparentShapesBlendInsideIt) {
    // Red comes out as 0.4 both times. Alpha 0.8 over black gives 0.8, which the half-blue child
    // halves; alpha 0.4 gives 0.4 with no child shown. Blue is what tells the cases apart.
    const struct {
        const char* name;
        float maskAlpha;
        // Inside the mask: the mask's own shape, and under the child's half blue when shown.
        Pixel inside;
    } cases[] = {
        {"above the cut-off", 0.8f, {level(0.4f), 0, level(0.5f), 255}},
        {"at or below it", 0.4f, {level(0.4f), 0, 0, 255}},
    };
    for (const auto& c : cases) {
        tree_ = UiTest::UiTree(Point(windowWidth, windowHeight));
        const int32_t mask = add(-1, box(20, 20, 60, 60), {1, 0, 0, c.maskAlpha});
        at(mask).clipToMask = true;
        // The threshold lies between the two mask alphas, 0.8 and 0.4, so the child passes in one
        // case and is cut in the other.
        at(mask).clipMaskAlphaThreshold = 0.5f;
        add(mask, box(0, 0, windowWidth, windowHeight), {0, 0, 1, 0.5f});
        const CapturedFrame frame = drawFrame();
        EXPECT_TRUE(pixelNear(frame.at(40, 40), c.inside, 3)) << c.name;
        EXPECT_TRUE(pixelNear(frame.at(80, 40), blackPixel)) << c.name;
    }
}

TEST_F(UiPixelsTest, ACompositeBlendsItsSubtreeAsOneImage) {
    const int half = level(0.5f);
    // In mode 1 green replaces red inside the group and the result is halved: no red, green 0.5.
    // In mode 0 red is halved to 0.5, then green at half strength covers it: red 0.25, green 0.5.
    const struct {
        int32_t opacityMode;
        Pixel overlap;
    } cases[] = {
        // Green hides red before the whole is faded...
        {1, {0, half, 0, 255}},
        // ...whereas each faded box lets the one below show through.
        {0, {level(0.25f), half, 0, 255}},
    };
    for (const auto& c : cases) {
        tree_ = UiTest::UiTree(Point(windowWidth, windowHeight));
        const int32_t group = tree_.root();
        at(group).bounds = box(0, 0, windowWidth, windowHeight);
        at(group).opacityMode = c.opacityMode;
        // The fade is set on the group alone; the boxes below are opaque and take it over from
        // their parent.
        UiTest::fadeToHalf(*at(group).renderable);
        add(group, box(0, 0, 100, 100), red);
        add(group, box(50, 0, 150, 100), green);
        const CapturedFrame frame = drawFrame();
        // Where a single box covers the pixel both modes agree, so the overlap is the point that
        // separates them.
        EXPECT_TRUE(pixelNear(frame.at(25, 50), {half, 0, 0, 255}, 3)) << c.opacityMode;
        EXPECT_TRUE(pixelNear(frame.at(75, 50), c.overlap, 3)) << c.opacityMode;
        EXPECT_TRUE(pixelNear(frame.at(125, 50), {0, half, 0, 255}, 3)) << c.opacityMode;
        EXPECT_TRUE(pixelNear(frame.at(200, 200), blackPixel)) << c.opacityMode;
    }
}

TEST_F(UiPixelsTest, ACompositeTargetLeavesThePoolOnceNoElementDrawsIntoIt) {
    const int32_t group = tree_.root();
    at(group).bounds = box(0, 0, windowWidth, windowHeight);
    at(group).opacityMode = 1;
    add(group, box(0, 0, 100, 100), red);
    drawFrame();
    // Copied before the mode changes, so the second lookup asks for the same texture whatever
    // becomes of the element's own key.
    const std::string key = at(group).compositeKey;
    EXPECT_NE(renderer_->texturePool->try_get(key), nullptr);

    at(group).opacityMode = 0;
    // The pool is checked after a further frame, since the target goes once a frame is drawn
    // without it, and the box must still appear when drawn directly.
    const CapturedFrame frame = drawFrame();
    EXPECT_EQ(renderer_->texturePool->try_get(key), nullptr);
    EXPECT_TRUE(pixelNear(frame.at(50, 50), redPixel));
}

} // namespace
} // namespace TeskTest
