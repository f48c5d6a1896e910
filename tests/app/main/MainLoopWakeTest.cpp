#include "app/main/MainLoopWake.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

namespace {

bool readable(const Tesk::MainLoopWake& wake) {
    pollfd entry{wake.descriptor(), POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

TEST(MainLoopWake, DescriptorIsNonBlockingAndClosedOnExec) {
    const Tesk::MainLoopWake wake;
    ASSERT_GE(wake.descriptor(), 0);
    EXPECT_NE(fcntl(wake.descriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(wake.descriptor(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(MainLoopWake, WakesMakeItReadableUntilOneDrain) {
    const Tesk::MainLoopWake wake;
    EXPECT_FALSE(readable(wake));
    wake.drain(); // an empty counter returns at once
    wake.wake();
    std::thread other([&] { wake.wake(); });
    other.join();
    EXPECT_TRUE(readable(wake));
    wake.drain();
    EXPECT_FALSE(readable(wake));
}

TEST(MainLoopWake, DescriptorIsClosedWithTheObject) {
    int descriptor = -1;
    {
        const Tesk::MainLoopWake wake;
        descriptor = wake.descriptor();
    }
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
}

} // namespace
