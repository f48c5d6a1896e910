// The harness refuses to run where /dev/tty0 is a character device. The
// case makes such a /dev in a child of its own namespace, with the node of
// /dev/null standing for the console, so nothing real is at stake.

#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/raw/RawSeatProcess.h"
#include "tests/support/wayland/ChildProcess.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr int refusedEverything = 0;
constexpr int ranAnyway = 1;
constexpr int cannotMakeTheNode = 2;

bool refuses(void (*attempt)()) {
    try {
        attempt();
    } catch (const std::runtime_error&) {
        return true;
    }
    return false;
}

[[noreturn]] void tryWithACharacterConsole() {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0 ||
        mknod("/dev/tty0", S_IFCHR | 0600, makedev(1, 3)) != 0)
        _exit(cannotMakeTheNode);
    const bool refused =
        refuses(TeskTest::requireFakeConsoles) && refuses(TeskTest::enterPrivateDevices) &&
        refuses([] { TeskTest::writeDeviceFile("input/event0", "name Keyboard\n"); }) &&
        refuses([] { TeskTest::RawSeatProcess("/bin/true", {}); });
    _exit(refused ? refusedEverything : ranAnyway);
}

TEST(PrivateDevicesTest, HarnessRefusesACharacterDeviceConsole) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        tryWithACharacterConsole();
    int status = -1;
    ASSERT_TRUE(TeskTest::reapChild(child, 0, status));
    if (status == cannotMakeTheNode)
        GTEST_SKIP() << "no right to make a device node here";
    EXPECT_EQ(status, refusedEverything);
}

} // namespace
