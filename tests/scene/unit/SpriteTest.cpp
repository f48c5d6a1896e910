/*
 * Checks how a sprite turns a texture, a list of frames and its colours into a four-vertex mesh.
 * The setters and frames() hold the input, prepare() builds the quad from it, and getModel() gives
 * the mesh to compare. Vertex 0 is read as the near corner and vertex 2 as the far one.
 */
#include "FakeDrawTarget.h"
#include "FiniteMesh.h"
#include "scene/Sprite.h"

#include <gtest/gtest.h>

#include <limits>

namespace Vorel {
namespace {

using test::FakeTexture;

TEST(SpriteTest, WaitsForATextureThenShowsItWhole) {
    Sprite sprite;
    sprite.prepare();
    EXPECT_TRUE(sprite.getModel()->vertices.empty());
    FakeTexture texture(64, 32);
    sprite.setTexture(texture.handle());
    sprite.prepare();
    // Nothing was pushed into frames(), so the sprite added this one itself to cover the 64 by 32
    // texture.
    ASSERT_EQ(sprite.frames().size(), 1u);
    const vkr::Model& mesh = *sprite.getModel();
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.vertices[2].x, 64.0f);
    EXPECT_EQ(mesh.vertices[2].y, 32.0f);
    EXPECT_EQ(mesh.vertices[2].u, 1.0f);
    EXPECT_EQ(mesh.vertices[2].v, 1.0f);
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}));
}

TEST(SpriteTest, FramesSelectTextureRectanglesAndFallBackToFrameZero) {
    FakeTexture texture(64, 32);
    Sprite sprite;
    sprite.setTexture(texture.handle());
    // A zero width makes the size unusable as a whole: the height 10 is dropped too and the frame
    // becomes 64 by 32. The rectangle is kept, so u runs from 16/64 to 32/64 and v ends at 16/32.
    sprite.frames().push_back({Point(0, 10), Point(), AABB(Point(16, 0), Point(32, 16)),
                               glm::vec4(1)});
    sprite.frames().push_back({Point(8, 8), Point(), AABB(), glm::vec4(1)});
    sprite.prepare();
    const vkr::Model& mesh = *sprite.getModel();
    EXPECT_EQ(sprite.frames()[0].size, Point(64, 32));
    EXPECT_FLOAT_EQ(mesh.vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(mesh.vertices[2].u, 0.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[2].v, 0.5f);

    // Two frames exist, so 5 and -1 both miss. getTextureRect() already answers with frame 0
    // before the build, and after prepare() the index reads 0 as well.
    for (const int index : {5, -1}) {
        sprite.setFrame(index);
        EXPECT_EQ(sprite.getTextureRect().min, Point(16, 0));
        sprite.prepare();
        EXPECT_EQ(sprite.getFrameIndex(), 0u);
    }
}

// A frame size or texture rectangle that is no number falls back to the
// texture, like an empty one, instead of reaching the quad.
TEST(SpriteTest, FramesThatAreNoNumberTakeTheTexture) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    AABB nanRect(Point(0, 0), Point(16, 16));
    nanRect.max.x = std::numeric_limits<float>::quiet_NaN();
    Point nanSize(8, 8);
    nanSize.y = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        Point size;
        AABB textureRect;
    };
    const Row rows[] = {
        {"infinite size", Point(inf, 10), AABB(Point(0, 0), Point(16, 16))},
        {"NaN size", nanSize, AABB(Point(0, 0), Point(16, 16))},
        {"infinite rectangle", Point(8, 8), AABB(Point(0, 0), Point(inf, 16))},
        {"NaN rectangle", Point(8, 8), nanRect},
    };
    for (const Row& row : rows) {
        FakeTexture texture(64, 32);
        Sprite sprite;
        sprite.setTexture(texture.handle());
        sprite.frames().push_back({row.size, Point(), row.textureRect, glm::vec4(1)});
        sprite.prepare();
        EXPECT_TRUE(test::allFinite(*sprite.getModel())) << row.name;
        EXPECT_EQ(sprite.getModel()->vertices.size(), 4u) << row.name;
    }
}

TEST(SpriteTest, TintAndOpacityColourTheQuad) {
    FakeTexture texture(4, 4);
    Sprite sprite;
    sprite.setTexture(texture.handle());
    sprite.prepare();
    const std::uint64_t version = sprite.getContentVersion();
    // Frame 0 and a white tint are already in force, so setting them again must not raise the
    // version.
    sprite.setFrame(0);
    sprite.setTintColor(glm::vec4(1.0f));
    EXPECT_EQ(sprite.getContentVersion(), version);
    sprite.setInheritedOpacity(0.5f);
    sprite.setTintColor(glm::vec4(1, 0, 0, 0.5f));
    // Alpha is tint times inherited opacity, 0.5 * 0.5 = 0.25, and reaches the built mesh without
    // another prepare().
    const vkr::Vertex& vertex = sprite.getModel()->vertices[3];
    EXPECT_EQ(glm::vec4(vertex.r, vertex.g, vertex.b, vertex.a), glm::vec4(1, 0, 0, 0.25f));
}

TEST(SpriteTest, EmptySpriteQueriesAndNegativeSizes) {
    Sprite sprite;
    EXPECT_EQ(sprite.getTextureRect().max, Point(0, 0));
    EXPECT_EQ(sprite.getColor(), glm::vec4(1.0f));
    // A negative width counts by its magnitude: -20 gives bounds from 0 to 20, not from -20 to 0.
    sprite.frames().push_back({Point(-20, 10), Point(), AABB(), glm::vec4(1)});
    EXPECT_EQ(sprite.getLocalBoundsAABB().max, Point(20, 10));
    EXPECT_EQ(sprite.getLocalBoundsAABB().min, Point(0, 0));
}

} // namespace
} // namespace Vorel
