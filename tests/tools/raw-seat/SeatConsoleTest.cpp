// The fake consoles through the system's ioctl and fstat, with the
// stand-in linked in: VT_PROCESS switching, the modes each VT keeps, and
// the log of requests.

#include "tests/support/raw/PrivateDevices.h"
#include "tools/raw-seat/SeatControl.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsSupersetOf;

// Global because a signal handler receives no pointer to the fixture. SetUp makes a fresh pipe for
// each test.
int signalPipe[2] = {-1, -1};

// Does nothing but write(), which is allowed inside a signal handler. The signal number travels as
// one byte, so nextSignal can tell release from acquire and sees them in order of arrival.
void noteSignal(int number) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

// A console opened as the raw session opens it, with the release and
// acquire signals written to a pipe the test reads (waiting for them).
class SeatConsoleTest : public ::testing::Test {
protected:
    // The pipe exists before the handlers that write to it are installed. The length of the log is
    // noted last, because the log is shared by all tests in the process and newRequests must leave
    // out what came earlier.
    void SetUp() override {
        TeskTest::requireFakeConsoles();
        ASSERT_EQ(pipe2(signalPipe, O_CLOEXEC), 0);
        struct sigaction action {};
        action.sa_handler = noteSignal;
        sigaction(SIGUSR1, &action, &savedRelease);
        sigaction(SIGUSR2, &action, &savedAcquire);
        tty = open("/dev/tty1", O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(tty, 0);
        logged = TeskRawSeat::requestLog().lines.size();
    }

    // The order matters. A zeroed vt_mode means VT_AUTO, so the switch back to VT 1 no longer
    // waits for this process to release anything. The old handlers return before the pipe closes,
    // so a signal cannot write to a descriptor that is gone.
    void TearDown() override {
        vt_mode automatic{};
        ioctl(tty, VT_SETMODE, &automatic);
        TeskRawSeat::switchVt(1);
        close(tty);
        sigaction(SIGUSR1, &savedRelease, nullptr);
        sigaction(SIGUSR2, &savedAcquire, nullptr);
        close(signalPipe[0]);
        close(signalPipe[1]);
    }

    // The awaited signal may interrupt this very read, which then fails with EINTR; the loop reads
    // again and finds the byte the handler wrote.
    int nextSignal() {
        char byte = 0;
        while (read(signalPipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        return byte;
    }

    // Asks through the ioctl, so each call adds a "VT_GETSTATE tty1 = 0" line to the log, and the
    // expected requests have to count it.
    int active() {
        vt_stat state{};
        EXPECT_EQ(ioctl(tty, VT_GETSTATE, &state), 0);
        return state.v_active;
    }

    std::vector<std::string> newRequests() {
        auto lines = TeskRawSeat::requestLog().lines;
        return {lines.begin() + static_cast<long>(logged), lines.end()};
    }

    int tty = -1;
    size_t logged = 0;
    struct sigaction savedRelease {};
    struct sigaction savedAcquire {};
};

TEST_F(SeatConsoleTest, SwitchesOnlyWhenTheProcessReleasesAndSignalsItsReturn) {
    struct stat status {};
    // The open descriptor must look like the kernel's own tty1 node, a character device with major
    // 4 and minor 1.
    ASSERT_EQ(fstat(tty, &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(major(status.st_rdev), 4u);
    EXPECT_EQ(minor(status.st_rdev), 1u);

    vt_mode process{};
    process.mode = VT_PROCESS;
    process.relsig = SIGUSR1;
    process.acqsig = SIGUSR2;
    ASSERT_EQ(ioctl(tty, VT_SETMODE, &process), 0);
    ASSERT_EQ(ioctl(tty, KDSETMODE, KD_GRAPHICS), 0);
    ASSERT_EQ(ioctl(tty, KDSKBMODE, K_OFF), 0);

    // Asking for a switch only sends the release signal. Answering VT_RELDISP with 0 refuses it,
    // so VT 1 stays active.
    ASSERT_TRUE(TeskRawSeat::switchVt(2).ok);
    EXPECT_EQ(nextSignal(), SIGUSR1);
    EXPECT_EQ(ioctl(tty, VT_RELDISP, 0), 0);
    EXPECT_EQ(active(), 1);

    // The same switch, now asked for through the ioctl. The state is read before the answer, while
    // the switch is pending: VT 1 is still active, 2 is the target, and tty2 shows modes of its
    // own, untouched by those set on tty1.
    ASSERT_EQ(ioctl(tty, VT_ACTIVATE, 2), 0);
    EXPECT_EQ(nextSignal(), SIGUSR1);
    EXPECT_THAT(TeskRawSeat::state().lines,
                IsSupersetOf({"vt active=1 switch=2", "tty1 mode=process display=1 keyboard=4",
                              "tty2 mode=auto display=0 keyboard=3"}));
    EXPECT_EQ(ioctl(tty, VT_RELDISP, 1), 0);
    EXPECT_EQ(active(), 2);

    // VT 2 is in automatic mode, so nobody has to release it and the switch happens at once. The
    // process is told with the acquire signal and acknowledges with VT_ACKACQ, logged as 2.
    ASSERT_TRUE(TeskRawSeat::switchVt(1).ok);
    EXPECT_EQ(nextSignal(), SIGUSR2);
    EXPECT_EQ(ioctl(tty, VT_RELDISP, VT_ACKACQ), 0);
    EXPECT_EQ(active(), 1);

    // Leaving and returning must not reset the modes set at the start of the test.
    int display = -1;
    int keyboard = -1;
    ASSERT_EQ(ioctl(tty, KDGETMODE, &display), 0);
    ASSERT_EQ(ioctl(tty, KDGKBMODE, &keyboard), 0);
    EXPECT_EQ(display, KD_GRAPHICS);
    EXPECT_EQ(keyboard, K_OFF);

    // Only requests made on the console are logged; switchVt and state, which go through the
    // control, leave no line. The VT_GETSTATE entries come from active().
    EXPECT_THAT(newRequests(), ElementsAreArray({
        "VT_SETMODE tty1 process rel=10 acq=12 = 0", "KDSETMODE tty1 1 = 0", "KDSKBMODE tty1 4 = 0",
        "VT_RELDISP tty1 0 = 0", "VT_GETSTATE tty1 = 0",
        "VT_ACTIVATE tty1 2 = 0", "VT_RELDISP tty1 1 = 0", "VT_GETSTATE tty1 = 0",
        "VT_RELDISP tty1 2 = 0", "VT_GETSTATE tty1 = 0",
        "KDGETMODE tty1 = 0", "KDGKBMODE tty1 = 0"}));
}

// One ioctl that must fail, with the errno expected. The argument is passed by value, so the
// terminal request hands over a null pointer and has to be refused without using it.
struct RefusedRequest {
    const char* name;
    unsigned long request;
    unsigned long argument;
    int error;
};

class SeatConsoleRefusalTest : public SeatConsoleTest,
                               public ::testing::WithParamInterface<RefusedRequest> {};

// errno is cleared first so that an old value cannot pass for the answer, and is checked before
// active(), whose own ioctl could change it. The last check shows that a refused request moves
// nothing.
TEST_P(SeatConsoleRefusalTest, AnswersAsTheKernelDoes) {
    errno = 0;
    EXPECT_EQ(ioctl(tty, GetParam().request, GetParam().argument), -1);
    EXPECT_EQ(errno, GetParam().error);
    EXPECT_EQ(active(), 1);
}

// The fixture leaves tty1 in automatic mode, which is why a release is invalid here. VT numbers
// start at 1, so 0 is refused just like one past the end.
INSTANTIATE_TEST_SUITE_P(
    Requests, SeatConsoleRefusalTest,
    ::testing::Values(RefusedRequest{"ReleaseOfAnAutomaticVt", VT_RELDISP, 1, EINVAL},
                      RefusedRequest{"SwitchToAVtBeyondTheLast", VT_ACTIVATE, 13, ENXIO},
                      RefusedRequest{"SwitchToVtZero", VT_ACTIVATE, 0, ENXIO},
                      RefusedRequest{"UnknownDisplayMode", KDSETMODE, 7, EINVAL},
                      RefusedRequest{"UnknownKeyboardMode", KDSKBMODE, 9, EINVAL},
                      RefusedRequest{"TerminalRequest", TCGETS, 0, ENOTTY}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
