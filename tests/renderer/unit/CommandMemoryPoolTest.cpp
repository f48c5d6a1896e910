/*
 * Exercises a host memory pool that also serves as a set of Vulkan allocation callbacks. One test
 * goes through the callback function pointers with mixed sizes and alignments, the other calls the
 * pool directly from two threads. Both hold many blocks at once before giving them back.
 */
#include "renderer/CommandMemoryPool.h"

#include <gtest/gtest.h>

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
        // Writes the full size that was asked for; for the empty request this touches nothing.
        std::memset(memory, 0xab, c.size);
        held.push_back(memory);
    }
    for (void* memory : held)
        release(callbacks, memory);
    // Vulkan allows pfnFree to be called with null, so this must pass without effect.
    release(callbacks, nullptr);
}

TEST(CommandMemoryPoolTest, ThreadsMayAllocateAndFreeAtOnce) {
    CommandMemoryPool pool;
    const auto churn = [&pool](unsigned char mark) {
        for (int round = 0; round < 200; ++round) {
            std::vector<unsigned char*> blocks;
            // Sizes run 1, 38, 75 up to 593, seventeen blocks a round.
            for (std::size_t size = 1; size < 600; size += 37) {
                blocks.push_back(static_cast<unsigned char*>(pool.allocate(size, 8)));
                std::memset(blocks.back(), mark, size);
            }
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                // Each thread writes its own mark, so a block handed to both at once can show the
                // other's.
                EXPECT_EQ(blocks[i][0], mark);
                pool.release(blocks[i]);
            }
        }
    };
    std::thread other(churn, 1);
    churn(2);
    // Joined before the pool goes out of scope, because the thread holds it by reference.
    other.join();
}

} // namespace
} // namespace Vorel
