/*
 * Draws single elements of a window's user interface into images with tesk_image_render and checks
 * their size, pixels and keys, and that the window's own frames stay the same. The element tree is
 * built and queued first, then a call renders from it, and the result is read through the fixture
 * as a stored picture or as a texture in the window. A tree changed afterwards is queued again
 * before the next render. Two further fixtures repeat parts of this with a failing render pass and
 * with a buffer scale of 2.
 */
#include "WindowImagesFixture.h"

#include "images/tesk_image.h"

#include <cstring>
#include <string>

namespace TeskTest {
namespace {

// A 320 x 240 window: a red root, a green child at (30, 20) of 100 x 40 and,
// inside it, a blue grandchild at canvas (40, 30) of 20 x 10.
class ElementImageTest : public WindowImagesFixture {
protected:
    // Child rectangles are relative to their parent and given as two corners: (10, 10, 30, 20)
    // inside the child at (30, 20) lands at canvas (40, 30), 20 wide and 10 high. Queuing comes
    // last so that it covers all three elements.
    void SetUp() override {
        id_ = openWindow(320, 240);
        root_ = addRoot(id_, redBox);
        child_ = addChild(id_, root_, rect(30, 20, 130, 60), greenBox);
        grandchild_ = addChild(id_, child_, rect(10, 10, 30, 20), blueBox);
        queueUi(id_);
    }
    // Resets the result buffer first, so a refused call can be told from one that wrote a key.
    // With cacheCpu false the image exists only as a texture and can't be read back with stored().
    int render(int32_t element, const char* key, bool tree, bool hasSize = false, int width = 0,
               int height = 0, bool scaling = false, bool cacheCpu = true) {
        std::strcpy(out_, "untouched");
        return tesk_image_render(id_, element, key, tree, hasSize, width, height, scaling, false,
                                 cacheCpu, out_, sizeof out_);
    }

    uint32_t id_ = 0;
    int32_t root_ = -1;
    int32_t child_ = -1;
    int32_t grandchild_ = -1;
    char out_[64] = {};
};

// A pixel (x, y) of the image is the canvas point (x, y), even for a child placed elsewhere. For
// the child, (10, 10) lies outside it and is clear, since the red root isn't drawn; (35, 25) is
// the child's green and (45, 35) falls on the grandchild, if the tree is included.
TEST_F(ElementImageTest, AnImageShowsTheCanvasFromItsOriginWithoutAncestors) {
    const struct {
        const char* name;
        int32_t element;
        bool tree;
        int width;
        int height;
        Rgba at10x10, at35x25, at45x35;
    } rows[] = {
        {"root with its tree", root_, true, 320, 240, red, green, blue},
        {"child with its tree", child_, true, 100, 40, clear, green, blue},
        {"child alone", child_, false, 100, 40, clear, green, green},
        {"root alone", root_, false, 320, 240, red, red, red},
    };
    for (const auto& row : rows) {
        const std::string key = std::string("tree/") + row.name;
        ASSERT_EQ(render(row.element, key.c_str(), row.tree), 1) << row.name;
        // A custom key comes back exactly as given, without the /ram/ prefix that the other image
        // calls add.
        EXPECT_EQ(std::string(out_), key) << row.name;
        const std::optional<Picture> image = stored(key);
        ASSERT_TRUE(image) << row.name;
        EXPECT_EQ(image->width, row.width) << row.name;
        EXPECT_EQ(image->height, row.height) << row.name;
        EXPECT_EQ(image->at(10, 10), row.at10x10) << row.name;
        EXPECT_EQ(image->at(35, 25), row.at35x25) << row.name;
        EXPECT_EQ(image->at(45, 35), row.at45x35) << row.name;
        EXPECT_TRUE(hasTexture(id_, key)) << row.name;
    }
}

TEST_F(ElementImageTest, TheSizeFollowsTheRequestOrTheRoundedUpBounds) {
    // Bounds of 99.2 x 40.5 must become 100 x 41, so no part of the last column or row is cut off.
    const int32_t odd = addChild(id_, root_, rect(0, 100, 99.2f, 140.5f), greenBox);
    // Left and right are both 50, so the element has no width and can be rendered only with a size
    // from the caller.
    const int32_t empty = addChild(id_, root_, rect(50, 50, 50, 90), greenBox);
    queueUi(id_);
    // A size counts only as a whole: with width 0 the height of 16 is dropped too and the bounds,
    // 100 x 40, are used.
    const struct {
        const char* name;
        int32_t element;
        bool hasSize;
        int width;
        int height;
        int result;
        int imageWidth;
        int imageHeight;
    } rows[] = {
        {"bounds rounded up", odd, false, 0, 0, 1, 100, 41},
        {"given size", child_, true, 64, 16, 1, 64, 16},
        {"a zero width falls back to the bounds", child_, true, 0, 16, 1, 100, 40},
        {"empty bounds without a size", empty, false, 0, 0, 0, 0, 0},
        {"empty bounds with a size", empty, true, 8, 8, 1, 8, 8},
        {"a size beyond the device", child_, true, 1 << 20, 8, 0, 0, 0},
    };
    for (const auto& row : rows) {
        const std::string key = std::string("size/") + row.name;
        EXPECT_EQ(render(row.element, key.c_str(), true, row.hasSize, row.width, row.height),
                  row.result)
            << row.name;
        const std::optional<Picture> image = stored(key);
        // A refused size leaves neither a stored image nor a texture behind.
        EXPECT_EQ(image.has_value(), row.result == 1) << row.name;
        EXPECT_EQ(hasTexture(id_, key), row.result == 1) << row.name;
        if (image) {
            EXPECT_EQ(image->width, row.imageWidth) << row.name;
            EXPECT_EQ(image->height, row.imageHeight) << row.name;
        }
    }
}

TEST_F(ElementImageTest, KeysFollowTheirRulesAndOnlyCachedImagesAreStored) {
    // The default key joins the window's and the element's ids, so different elements don't
    // overwrite each other's images.
    const std::string byDefault =
        "/ram/" + std::to_string(id_) + ":" + std::to_string(child_);
    for (const char* key : {static_cast<const char*>(nullptr), ""}) {
        ASSERT_EQ(render(child_, key, true), 1);
        EXPECT_EQ(std::string(out_), byDefault);
        EXPECT_TRUE(tesk_image_exists(byDefault.c_str()));
        // Also clears the way for the second round, which must create the same key anew from an
        // empty string.
        EXPECT_TRUE(tesk_image_destroy(id_, byDefault.c_str()));
        EXPECT_FALSE(hasTexture(id_, byDefault));
    }
    // A custom key names the target as given; only an unload removes it.
    ASSERT_EQ(render(child_, "shot", true, false, 0, 0, false, false), 1);
    EXPECT_STREQ(out_, "shot");
    EXPECT_FALSE(tesk_image_exists("shot"));
    EXPECT_TRUE(hasTexture(id_, "shot"));
    // Destroy works on keys under /ram/, which "shot" is not, so the texture survives it.
    EXPECT_EQ(tesk_image_destroy(id_, "shot"), 0);
    EXPECT_TRUE(hasTexture(id_, "shot"));
    EXPECT_EQ(tesk_image_unload(id_, "shot"), 1);
    EXPECT_FALSE(hasTexture(id_, "shot"));

    // Refused calls write nothing back.
    const struct {
        const char* name;
        uint32_t window;
        int32_t element;
    } refused[] = {
        {"element -1", id_, -1},
        {"an element id no element of the window has", id_, grandchild_ + 100},
        {"an unknown window", id_ + 100, child_},
    };
    for (const auto& row : refused) {
        std::strcpy(out_, "untouched");
        // Called directly, because render() passes this window's id and one row needs another.
        EXPECT_EQ(tesk_image_render(row.window, row.element, "refused", true, false, 0, 0, false,
                                    false, true, out_, sizeof out_),
                  0)
            << row.name;
        EXPECT_STREQ(out_, "untouched") << row.name;
        EXPECT_FALSE(tesk_image_exists("refused")) << row.name;
    }
    // No element was added to this window, so even id 0 has nothing to refer to.
    const uint32_t withoutUi = openWindow(64, 64);
    EXPECT_EQ(tesk_image_render(withoutUi, 0, "refused", true, false, 0, 0, false, false, true,
                                nullptr, 0),
              0);
}

// The calls run between queuing the interface and presenting it, where leftover renderer state
// would show in the window. They include a size override, scaling, an uncached image and one
// refused call.
TEST_F(ElementImageTest, TheNextFrameIsTheFrameDrawnWithoutTheCalls) {
    const std::optional<Picture> without = presentAndCapture(id_);
    ASSERT_TRUE(without);
    queueUi(id_);
    ASSERT_EQ(render(root_, "between/root", true), 1);
    ASSERT_EQ(render(child_, "between/child", false, true, 50, 50, true, false), 1);
    ASSERT_EQ(render(grandchild_, "between/empty", true, true, 0, 0), 1);
    ASSERT_EQ(render(child_, "between/huge", true, true, 1 << 20, 1), 0);
    const std::optional<Picture> with = presentAndCapture(id_);
    ASSERT_TRUE(with);
    EXPECT_EQ(with->at(10, 10), red);
    EXPECT_EQ(with->at(45, 35), blue);
    // Compares the whole frame; the two single points above only make sure that it isn't an empty
    // one.
    EXPECT_TRUE(with->pixels == without->pixels);
}

// The canvas is 160 units wide in a window of 320, a scale of 2. The root's image must still be
// 160 x 120, with the child's green at (35, 25) and not at (70, 50).
TEST_F(ElementImageTest, AWindowScaledUpStillGivesCanvasUnits) {
    auto ui = uiRegistry_.get(id_);
    ui->setUiScaling(Point(160, 120), Vorel::UserInterface::UiScaleMode::MatchWidth);
    ASSERT_EQ(ui->uiScale, 2.0f);
    queueUi(id_);
    ASSERT_EQ(render(root_, "scaled/root", true), 1);
    ASSERT_EQ(render(child_, "scaled/child", true), 1);
    const std::optional<Picture> root = stored("scaled/root");
    const std::optional<Picture> child = stored("scaled/child");
    ASSERT_TRUE(root && child);
    EXPECT_EQ(root->width, 160);
    EXPECT_EQ(root->height, 120);
    EXPECT_EQ(root->at(35, 25), green);
    EXPECT_EQ(child->width, 100);
    EXPECT_EQ(child->height, 40);
    EXPECT_EQ(child->at(45, 35), blue);
}

// The window's own render pass is the first one made; the pass cache's,
// the second, fails.
class FailedPassImageTest : public ElementImageTest {
protected:
    // Set in the constructor because SetUp already opens the window, and its render pass has to be
    // counted as the first.
    FailedPassImageTest() { layer_.setFaults("fail=vkCreateRenderPass@2:VK_ERROR_OUT_OF_HOST_MEMORY"); }
};

// The target texture is made before the pass that fails, so it remains in the pool, but no pixels
// are stored and no key is written back.
TEST_F(FailedPassImageTest, AFailedPassKeepsTheTargetAndLeavesTheRendererAsItWas) {
    const std::optional<Picture> without = presentAndCapture(id_);
    ASSERT_TRUE(without);
    queueUi(id_);
    EXPECT_EQ(render(root_, "failed", true), 0);
    EXPECT_STREQ(out_, "untouched");
    EXPECT_FALSE(tesk_image_exists("failed"));
    EXPECT_TRUE(hasTexture(id_, "failed"));
    const std::optional<Picture> with = presentAndCapture(id_);
    ASSERT_TRUE(with);
    EXPECT_TRUE(with->pixels == without->pixels);
    // The cache is built anew by the next call.
    EXPECT_EQ(render(root_, "failed", true), 1);
    EXPECT_TRUE(stored("failed"));
}

class ScaledElementImageTest : public WindowImagesFixture {
protected:
    ScaledElementImageTest() : WindowImagesFixture({.scale = 2.0}) {}
};

TEST_F(ScaledElementImageTest, ScalingMultipliesTheSizeByTheBufferScale) {
    const uint32_t id = openWindow(320, 240);
    // The scale reaches the window some time after it opens; rendering before that would use the
    // wrong factor.
    ASSERT_TRUE(pumpUntil([&] { return window(id).bufferScale == 2; }));
    const int32_t root = addRoot(id, redBox);
    const int32_t child = addChild(id, root, rect(0, 0, 100, 40), greenBox);
    // Covers the lower right quarter of the child, with its inner corner at (50, 20).
    addChild(id, child, rect(50, 20, 100, 40), blueBox);
    queueUi(id);
    for (const bool scaling : {true, false}) {
        const char* key = scaling ? "buffer/scaled" : "buffer/unscaled";
        ASSERT_EQ(tesk_image_render(id, child, key, true, false, 0, 0, scaling, false, true,
                                    nullptr, 0),
                  1);
        const std::optional<Picture> image = stored(key);
        ASSERT_TRUE(image);
        const int scale = scaling ? 2 : 1;
        EXPECT_EQ(image->width, 100 * scale) << key;
        EXPECT_EQ(image->height, 40 * scale) << key;
        // The blue quarter lies in the same place of the laid-out space.
        EXPECT_EQ(image->at(49 * scale, 19 * scale), green) << key;
        EXPECT_EQ(image->at(51 * scale, 21 * scale), blue) << key;
    }
}

} // namespace
} // namespace TeskTest
