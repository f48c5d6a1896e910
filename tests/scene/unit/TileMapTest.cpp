/*
 * Checks how a tile map turns a grid of numbers into textured quads, and how cells are addressed.
 * Shape, tile sizes, data and sheet are set first, then prepare() builds the mesh that getModel()
 * returns. Unusable input is expected to give an empty mesh, not a partial one. Cell lookups and
 * coordinate conversion work on the map directly and need neither a texture nor a build.
 */
#include "FakeDrawTarget.h"
#include "scene/TileMap.h"

#include <gtest/gtest.h>

#include <limits>

namespace Vorel {
namespace {

using test::FakeTexture;


TEST(TileMapTest, CellsBecomeQuadsOfTheirSheetTiles) {
    FakeTexture sheet(64, 32);
    TileMap map;
    map.setMapShape({2, 2});
    map.setTileSize({16, 16});
    map.setTileTextureSize({16, 16});
    // Zero is an empty cell and n selects sheet tile n - 1, counted row by row. The sheet holds 4
    // by 2 tiles, so 6 is tile 5, column 1 of row 1: u from 0.25 to 0.5, v from 0.5 to 1.
    map.setMapData({1, 0, 0, 6});
    map.setTexture(sheet.handle());
    map.prepare();
    const vkr::Model& mesh = *map.getModel();
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_FLOAT_EQ(mesh.vertices[2].x, 16.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[2].u, 0.25f);
    EXPECT_FLOAT_EQ(mesh.vertices[2].v, 0.5f);
    // The second quad belongs to the fourth cell, column 1 of row 1. The two empty cells between
    // leave no gap in the vertices.
    EXPECT_FLOAT_EQ(mesh.vertices[4].x, 16.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[4].u, 0.25f);
    EXPECT_FLOAT_EQ(mesh.vertices[4].v, 0.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[6].x, 32.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[6].u, 0.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[6].v, 1.0f);
    EXPECT_EQ(mesh.vertices[6].a, 1.0f);
}

TEST(TileMapTest, EmptyOrUnusableMapsBuildEmptyMeshesWithFlagsSet) {
    FakeTexture sheet(64, 32);
    FakeTexture narrow(8, 32);
    TileMap map;
    map.setMapShape({2, 2});
    map.setTileSize({16, 16});
    map.setTileTextureSize({16, 16});
    // The second sheet is 8 wide and cannot hold a single column of 16-wide tiles.
    for (FakeTexture* texture : {&sheet, &narrow}) {
        map.setMapData({0, 0, 0, 0});
        map.setTexture(texture->handle());
        // Cleared by hand, so that the flag found set below must come from this prepare(), even
        // though the mesh is empty.
        map.getModel()->cacheDestroy = false;
        map.prepare();
        EXPECT_TRUE(map.getModel()->vertices.empty());
        EXPECT_TRUE(map.getModel()->cacheDestroy);
    }
}

TEST(TileMapTest, SizesThatAreNoNumberBuildEmptyMeshes) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        glm::vec2 tileSize;
        glm::vec2 tileTextureSize;
    };
    // 3e38 is itself finite, but the far edge of the second column, 2 * 3e38, exceeds the largest
    // float of about 3.4e38.
    const Row rows[] = {
        {"infinite tile", {inf, 16}, {16, 16}},
        {"NaN tile", {16, nan}, {16, 16}},
        {"tile beyond a float's reach", {3e38f, 16}, {16, 16}},
        {"infinite tile texture height", {16, 16}, {16, inf}},
        {"NaN tile texture height", {16, 16}, {16, nan}},
    };
    for (const Row& row : rows) {
        FakeTexture sheet(64, 32);
        TileMap map;
        map.setMapShape({2, 2});
        map.setTileSize(row.tileSize);
        map.setTileTextureSize(row.tileTextureSize);
        // No cell is zero, so an empty mesh can only come from the sizes.
        map.setMapData({1, 2, 3, 4});
        map.setTexture(sheet.handle());
        map.prepare();
        EXPECT_TRUE(map.getModel()->vertices.empty()) << row.name;
        EXPECT_TRUE(map.getModel()->indices.empty()) << row.name;
    }
}

TEST(TileMapTest, CellAddressingTruncatesAndIgnoresOutsideCells) {
    TileMap map;
    map.setMapShape({2, 2});
    map.setMapData({1, 2, 3, 4});
    struct Row {
        Point cell;
        std::uint16_t expected;
    };
    // Fractions are cut toward zero: (1.9, 0.2) is cell (1, 0) with value 2, and -0.5 still falls
    // in column 0, while -1 is outside and reads as 0.
    const Row rows[] = {{Point(-1, 0), 0}, {Point(2, 0), 0},     {Point(0, 2), 0},
                        {Point(1.9f, 0.2f), 2}, {Point(-0.5f, 0), 1}, {Point(1, 1), 4}};
    for (const Row& row : rows) {
        EXPECT_EQ(map.getTile(row.cell), row.expected) << std::string(row.cell);
    }
    const std::uint64_t version = map.getContentVersion();
    // A write outside the map is dropped and leaves the version alone; the one inside raises it by
    // one.
    map.setTile(Point(2, 0), 9);
    EXPECT_EQ(map.getContentVersion(), version);
    map.setTile(Point(0, 1), 9);
    EXPECT_EQ(map.getTile(Point(0, 1)), 9);
    EXPECT_EQ(map.getContentVersion(), version + 1);
}

TEST(TileMapTest, TileCoordinatesFloorThroughPositionAndScale) {
    TileMap map;
    // With no tile size set there is nothing to divide by, and the origin is the answer.
    EXPECT_EQ(map.getTileCoord(Point(5, 5)), Point(0, 0));
    map.setTileSize({16, 16});
    map.setPosition(100, 50);
    map.setScale(2, 2);
    // A tile covers 16 * 2 = 32: (131 - 100) / 32 is below 1 and gives 0, while 132 gives 1. In y,
    // (49 - 50) / 32 floors to -1, where cutting toward zero would give 0.
    EXPECT_EQ(map.getTileCoord(Point(131, 50)), Point(0, 0));
    EXPECT_EQ(map.getTileCoord(Point(132, 49)), Point(1, -1));
}

TEST(TileMapTest, MapsBeyondOneMeshAreRefused) {
    FakeTexture sheet(16, 16);
    TileMap map;
    map.setMapShape({200, 100});
    map.setTileSize({1, 1});
    map.setTileTextureSize({16, 16});
    // 20000 quads need 80000 vertices, beyond the 65536 that 16-bit indices reach.
    map.setMapData(std::vector<std::uint16_t>(20000, 1));
    map.setTexture(sheet.handle());
    map.prepare();
    EXPECT_TRUE(map.getModel()->vertices.empty());
    // The data may be shorter than the 200 by 100 shape. 16384 quads fill the limit exactly, and
    // the last index is the first vertex of the last quad, 65536 - 4.
    map.setMapData(std::vector<std::uint16_t>(16384, 1));
    map.prepare();
    EXPECT_EQ(map.getModel()->vertices.size(), 65536u);
    EXPECT_EQ(map.getModel()->indices.back(), 65532u);
}

} // namespace
} // namespace Vorel
