#include "renderer/CommandMemoryPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace Vorel {
namespace {

bool alignedTo(const void* memory, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(memory) % alignment == 0;
}

// Through the callbacks, as the driver calls them.
void* allocate(const VkAllocationCallbacks& callbacks, std::size_t size, std::size_t alignment) {
    return callbacks.pfnAllocation(callbacks.pUserData, size, alignment,
                                   VK_SYSTEM_ALLOCATION_SCOPE_OBJECT);
}

void release(const VkAllocationCallbacks& callbacks, void* memory) {
    callbacks.pfnFree(callbacks.pUserData, memory);
}

TEST(CommandMemoryPoolTest, EveryRequestGetsWritableMemoryOfItsAlignment) {
    struct Case {
        std::size_t size;
        std::size_t alignment;
    };
    // Small classes, the largest class, the heap beyond it, strict alignments
    // and an empty request (which must not read as out of memory).
    const Case cases[] = {{0, 1},   {1, 1},    {16, 8},   {17, 16},  {200, 8},
                          {1024, 16}, {1025, 8}, {64, 64}, {300, 256}, {100000, 16}};
    CommandMemoryPool pool;
    const VkAllocationCallbacks& callbacks = *pool.callbacks();
    std::vector<void*> held;
    for (const Case& c : cases) {
        void* memory = allocate(callbacks, c.size, c.alignment);
        ASSERT_NE(memory, nullptr) << c.size;
        EXPECT_TRUE(alignedTo(memory, c.alignment)) << c.size << " at " << c.alignment;
        std::memset(memory, 0xab, c.size);
        held.push_back(memory);
    }
    for (void* memory : held)
        release(callbacks, memory);
    release(callbacks, nullptr);
}

TEST(CommandMemoryPoolTest, FreedBlocksAreReusedWithinTheirClass) {
    CommandMemoryPool pool;
    void* first = pool.allocate(40, 8);
    void* other = pool.allocate(200, 8);
    pool.release(first);
    EXPECT_EQ(pool.allocate(33, 8), first);
    EXPECT_NE(pool.allocate(40, 8), first);
    pool.release(other);
}

TEST(CommandMemoryPoolTest, ReallocationKeepsTheContentsUpToTheSmallerSize) {
    struct Case {
        std::size_t from;
        std::size_t to;
    };
    // Within the classes, into the heap, and back.
    const Case cases[] = {{8, 100}, {100, 8}, {500, 5000}, {5000, 12}};
    CommandMemoryPool pool;
    for (const Case& c : cases) {
        auto* original = static_cast<unsigned char*>(pool.allocate(c.from, 8));
        for (std::size_t i = 0; i < c.from; ++i)
            original[i] = static_cast<unsigned char>(i * 7);
        auto* moved = static_cast<unsigned char*>(pool.reallocate(original, c.to, 8));
        ASSERT_NE(moved, nullptr);
        for (std::size_t i = 0; i < std::min(c.from, c.to); ++i)
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7)) << c.from << "->" << c.to;
        pool.release(moved);
    }
    EXPECT_NE(pool.reallocate(nullptr, 24, 8), nullptr);
    EXPECT_EQ(pool.reallocate(pool.allocate(24, 8), 0, 8), nullptr);
}

TEST(CommandMemoryPoolTest, ThreadsMayAllocateAndFreeAtOnce) {
    CommandMemoryPool pool;
    const auto churn = [&pool](unsigned char mark) {
        for (int round = 0; round < 200; ++round) {
            std::vector<unsigned char*> blocks;
            for (std::size_t size = 1; size < 600; size += 37) {
                blocks.push_back(static_cast<unsigned char*>(pool.allocate(size, 8)));
                std::memset(blocks.back(), mark, size);
            }
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                EXPECT_EQ(blocks[i][0], mark);
                pool.release(blocks[i]);
            }
        }
    };
    std::thread other(churn, 1);
    churn(2);
    other.join();
}

} // namespace
} // namespace Vorel
