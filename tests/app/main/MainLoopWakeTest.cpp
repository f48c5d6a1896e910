#include "app/main/MainLoopWake.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

namespace {

using Tesk::MainLoopWake;

bool readable(const MainLoopWake& wake) {
    pollfd entry{wake.descriptor(), POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

uint64_t counterValue(const MainLoopWake& wake) {
    uint64_t value = 0;
    return read(wake.descriptor(), &value, sizeof value) == sizeof value ? value : 0;
}

TEST(MainLoopWake, DescriptorIsNonBlockingAndClosedOnExec) {
    const MainLoopWake wake;
    ASSERT_GE(wake.descriptor(), 0);
    EXPECT_NE(fcntl(wake.descriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(wake.descriptor(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(MainLoopWake, DescriptorIsClosedWithTheObject) {
    int descriptor = -1;
    {
        const MainLoopWake wake;
        descriptor = wake.descriptor();
    }
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
}

// The loop looks at its sources again before it sleeps, so a wake while it is
// awake costs no write; the wait that follows must not block.
TEST(MainLoopWake, AWakeWhileTheLoopIsAwakeWritesNothingButTheNextWaitDoesNotBlock) {
    MainLoopWake wake;
    wake.wake();
    std::thread other([&] { wake.wake(); });
    other.join();
    EXPECT_FALSE(readable(wake));
    EXPECT_FALSE(wake.prepareSleep());
    wake.finishSleep();
    EXPECT_TRUE(wake.prepareSleep());
    wake.finishSleep();
}

// Between prepareSleep and finishSleep the loop sleeps on the descriptor:
// the first wake writes it, the rest find the loop already woken.
TEST(MainLoopWake, AWakeWhileTheLoopSleepsWritesTheDescriptorOnce) {
    MainLoopWake wake;
    ASSERT_TRUE(wake.prepareSleep());
    std::thread other([&] { wake.wake(); });
    other.join();
    wake.wake();
    EXPECT_EQ(counterValue(wake), 1u);
    wake.wake();
    EXPECT_FALSE(readable(wake));
    wake.finishSleep();
    // Both wakes came before finishSleep, so the loop's next pass sees their work.
    EXPECT_TRUE(wake.prepareSleep());
    wake.finishSleep();
}

TEST(MainLoopWake, FinishingASleepEmptiesTheDescriptor) {
    MainLoopWake wake;
    ASSERT_TRUE(wake.prepareSleep());
    wake.wake();
    ASSERT_TRUE(readable(wake));
    wake.finishSleep();
    EXPECT_FALSE(readable(wake));
}

// A wake from another thread reaches a loop blocked without a time limit.
TEST(MainLoopWake, AWakeFromAnotherThreadEndsABlockedWait) {
    MainLoopWake wake;
    ASSERT_TRUE(wake.prepareSleep());
    std::thread other([&] { wake.wake(); });
    pollfd entry{wake.descriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&entry, 1, -1), 1);
    other.join();
    wake.finishSleep();
}

} // namespace
