/*
 * Tests a free list that hands out aligned offsets from the first block that fits and merges
 * blocks given back. After each series of calls the remaining blocks are compared as {offset,
 * size} pairs in rising offset order.
 */
#include "renderer/MeshFreeList.h"

#include <gtest/gtest.h>

#include <limits>

namespace Vorel {
namespace {

using Block = MeshFreeList::Block;
using Blocks = std::vector<Block>;

TEST(MeshFreeListTest, FirstFitAlignsAndLeavesTheGapFree) {
    MeshFreeList list(4096);
    EXPECT_EQ(list.allocate(100, 16), 0u);
    // Free space starts at 100, which aligns up to 112; 112 + 36 = 148, and the skipped 12 bytes
    // stay a block of their own.
    EXPECT_EQ(list.allocate(36, 16), 112u);
    EXPECT_EQ(list.blocks(), (Blocks{{100, 12}, {148, 4096 - 148}}));
    // The gap is used once something small enough asks for it.
    EXPECT_EQ(list.allocate(8, 4), 100u);
    EXPECT_EQ(list.blocks(), (Blocks{{108, 4}, {148, 4096 - 148}}));
}

TEST(MeshFreeListTest, SizeZeroTakesNothingAndTooLargeFailsUnchanged) {
    MeshFreeList list(64);
    EXPECT_EQ(list.allocate(0, 16), 0u);
    EXPECT_EQ(list.allocate(65, 1), std::nullopt);
    // Adding this size to an aligned offset could wrap past 64 bits and seem to fit.
    EXPECT_EQ(list.allocate(std::numeric_limits<std::uint64_t>::max(), 16), std::nullopt);
    EXPECT_EQ(list.blocks(), (Blocks{{0, 64}}));
}

TEST(MeshFreeListTest, FreeingMergesTouchingAndOverlappingBlocks) {
    MeshFreeList list;
    list.free(200, 100);
    list.free(0, 100);
    // Fills the hole between the two earlier blocks, so three become one.
    list.free(100, 100);
    EXPECT_EQ(list.blocks(), (Blocks{{0, 300}}));
    // Covers 250 to 350, half of it already free: the block grows to 350 and no byte is counted
    // twice.
    list.free(250, 100);
    list.free(400, 10);
    list.free(10, 0);
    EXPECT_EQ(list.blocks(), (Blocks{{0, 350}, {400, 10}}));
}

TEST(MeshFreeListTest, AlignUpRoundsAndReportsOverflow) {
    EXPECT_EQ(MeshFreeList::alignUp(17, 16), 32u);
    EXPECT_EQ(MeshFreeList::alignUp(32, 16), 32u);
    EXPECT_EQ(MeshFreeList::alignUp(5, 1), 5u);
    EXPECT_EQ(MeshFreeList::alignUp(5, 0), 5u);
    // Rounding 2^64 - 2 up to a multiple of 16 would need 2^64, which does not fit.
    EXPECT_EQ(MeshFreeList::alignUp(std::numeric_limits<std::uint64_t>::max() - 1, 16),
              std::nullopt);
}

} // namespace
} // namespace Vorel
