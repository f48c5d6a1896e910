// The command the compositor starts (scripts/demo starts the executable
// this way) runs with the signal state of an ordinary process: the signals
// the compositor handles itself are neither blocked nor ignored in it, so
// Ctrl-C ends both.
#include "tests/support/wayland/ChildProcess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace TeskTest {
namespace {

uint64_t signalBit(int number) {
    return uint64_t{1} << (number - 1);
}

class CommandTest : public ::testing::Test {
protected:
    CommandTest() {
        char pattern[] = "/tmp/tesk-command-test.XXXXXX";
        runtimeDir = mkdtemp(pattern);
    }
    ~CommandTest() override {
        if (pid > 0) {
            stopChild(pid, 1000);
        }
        if (inputFd >= 0) {
            close(inputFd);
        }
        if (outputFd >= 0) {
            close(outputFd);
        }
        std::filesystem::remove_all(runtimeDir);
    }

    // The command prints its own status, signal masks included, and then
    // waits for more (a shell would reset the mask, so none is used).
    void start() {
        pid = spawnWithOutputPipe({"env", "XDG_RUNTIME_DIR=" + runtimeDir,
                                   TESK_TEST_COMPOSITOR_PROGRAM, "--", "tail", "-n", "+1", "-f",
                                   "/proc/self/status"},
                                  outputFd, &inputFd);
    }
    // The mask the command reported under that name ("SigBlk", "SigIgn").
    uint64_t mask(const std::string& name) {
        std::string line;
        while (readLine(outputFd, line)) {
            if (line.rfind(name + ":", 0) == 0) {
                return std::stoull(line.substr(name.size() + 1), nullptr, 16);
            }
        }
        ADD_FAILURE() << "no " << name << " line";
        return ~uint64_t{0};
    }

    // True at the end of the output; false while it is still open.
    bool outputEnded() const {
        pollfd fd{outputFd, POLLIN, 0};
        char byte = 0;
        return poll(&fd, 1, 0) == 1 && read(outputFd, &byte, 1) == 0;
    }

    std::string runtimeDir;
    int pid = -1;
    int outputFd = -1;
    int inputFd = -1;
};

TEST_F(CommandTest, RunsWithNoSignalBlockedAndStopsWithTheCompositorOnSigint) {
    start();
    const uint64_t handled = signalBit(SIGINT) | signalBit(SIGTERM) | signalBit(SIGCHLD);
    EXPECT_EQ(mask("SigBlk") & handled, 0u);
    EXPECT_EQ(mask("SigIgn") & handled, 0u);

    // Ctrl-C reaches the whole process group: compositor and command.
    ASSERT_EQ(kill(-pid, SIGINT), 0);
    std::string line;
    while (readLine(outputFd, line)) {
    }
    // Both have ended once the output they share is closed.
    ASSERT_TRUE(outputEnded());
    int status = -1;
    ASSERT_TRUE(reapChild(pid, 0, status));
    pid = -1;
}

} // namespace
} // namespace TeskTest
