#include "app/SmallBlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Vorel {
namespace {

bool alignedTo(const void* memory, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(memory) % alignment == 0;
}

TEST(SmallBlockPoolTest, EveryRequestGetsWritableMemoryOfItsAlignmentAndCapacity) {
    struct Case {
        std::size_t size;
        std::size_t alignment;
        std::size_t capacity;
    };
    // Small classes, the largest class, the heap beyond it, strict alignments
    // and an empty request (which must not read as out of memory).
    const Case cases[] = {{0, 1, 16},      {1, 1, 16},       {16, 8, 16},       {17, 16, 32},
                          {200, 8, 208},   {1024, 16, 1024}, {1025, 8, 1025},   {64, 64, 64},
                          {300, 256, 300}, {100000, 16, 100000}};
    SmallBlockPool pool;
    std::vector<void*> held;
    for (const Case& c : cases) {
        void* memory = pool.allocate(c.size, c.alignment);
        ASSERT_NE(memory, nullptr) << c.size;
        EXPECT_TRUE(alignedTo(memory, std::max(c.alignment, SmallBlockPool::granule)))
            << c.size << " at " << c.alignment;
        EXPECT_EQ(SmallBlockPool::capacity(memory), c.capacity) << c.size;
        std::memset(memory, 0xab, SmallBlockPool::capacity(memory));
        held.push_back(memory);
    }
    for (void* memory : held) {
        pool.release(memory);
    }
    pool.release(nullptr);
}

TEST(SmallBlockPoolTest, FreedBlocksAreReusedWithinTheirClass) {
    SmallBlockPool pool;
    void* first = pool.allocate(40);
    void* other = pool.allocate(200);
    pool.release(first);
    EXPECT_EQ(pool.allocate(33), first);
    EXPECT_NE(pool.allocate(40), first);
    pool.release(other);
}

// A burst of frees, as when thousands of script objects go at once, leaves
// blocks that the next burst takes again instead of new memory.
TEST(SmallBlockPoolTest, ABurstOfFreedBlocksServesTheNextBurst) {
    SmallBlockPool pool;
    std::vector<void*> first;
    for (int i = 0; i < 10000; ++i) {
        first.push_back(pool.allocate(72));
    }
    for (void* memory : first) {
        pool.release(memory);
    }
    std::vector<void*> second;
    for (int i = 0; i < 10000; ++i) {
        second.push_back(pool.allocate(80));
    }
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(first, second);
    for (void* memory : second) {
        pool.release(memory);
    }
}

// The whole capacity counts as written: callers may use all of it, not only
// what they asked for.
TEST(SmallBlockPoolTest, ReallocationKeepsTheContentsUpToTheSmallerSize) {
    struct Case {
        std::size_t from;
        std::size_t to;
    };
    // Within a class, across the classes, into the heap, and back.
    const Case cases[] = {{20, 30}, {8, 100}, {100, 8}, {500, 5000}, {5000, 12}};
    SmallBlockPool pool;
    for (const Case& c : cases) {
        auto* original = static_cast<unsigned char*>(pool.allocate(c.from));
        const std::size_t written = SmallBlockPool::capacity(original);
        for (std::size_t i = 0; i < written; ++i) {
            original[i] = static_cast<unsigned char>(i * 7);
        }
        auto* moved = static_cast<unsigned char*>(pool.reallocate(original, c.to));
        ASSERT_NE(moved, nullptr);
        ASSERT_GE(SmallBlockPool::capacity(moved), c.to);
        for (std::size_t i = 0; i < std::min(written, c.to); ++i) {
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7)) << c.from << "->" << c.to;
        }
        pool.release(moved);
    }
    EXPECT_NE(pool.reallocate(nullptr, 24), nullptr);
    EXPECT_EQ(pool.reallocate(pool.allocate(24), 0), nullptr);
}

} // namespace
} // namespace Vorel
