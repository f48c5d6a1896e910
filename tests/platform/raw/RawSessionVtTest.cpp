/*
 * Drives a raw session through taking a Linux VT, switching away and back, and giving it up, and
 * compares the console and DRM requests it makes with exact expected sequences. The fixture's log
 * collects those requests, and reading it also empties it, so each check sees just what happened
 * since the last read. Most of what is tested is order: state is saved before it is changed, DRM
 * master is dropped before the VT is released, and teardown restores what was saved. SIGINT's
 * handler and the open descriptor count show whether anything stays behind.
 */
#include "RawSessionFixture.h"
#include "RefusedConsoleRequest.h"

#include "app/Debug.h"
#include "tools/raw-seat/SeatControl.h"

#include <gmock/gmock.h>
#include <linux/kd.h>
#include <signal.h>
#include <unistd.h>
#include <xf86drm.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using TeskTest::RawSessionFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using RawSessionVtTest = RawSessionFixture;

constexpr const char* noActiveVt =
    "Raw mode needs access to an active Linux VT; use --raw-tty /dev/ttyN";

// Does nothing when run; its address is what tells the test's disposition from the session's.
void markerHandler(int) {}

// The disposition of SIGINT while it lives: a handler of the test's own,
// which teardown must put back.
class MarkedSigint {
public:
    MarkedSigint() {
        struct sigaction marker {};
        marker.sa_handler = markerHandler;
        // The previous disposition goes to saved_, and the destructor puts it back, so markers
        // must not outlive one another out of order.
        sigaction(SIGINT, &marker, &saved_);
    }
    ~MarkedSigint() { sigaction(SIGINT, &saved_, nullptr); }
    static bool marked() {
        struct sigaction current {};
        // With a null new action sigaction reports the current disposition and changes nothing.
        sigaction(SIGINT, nullptr, &current);
        return current.sa_handler == markerHandler;
    }

private:
    struct sigaction saved_ {};
};

// Matches the requests that change the console. Queries such as VT_GETSTATE or KDGKBMODE do not
// match, so a set-up that fails may still have read state.
bool consoleRequest(const std::string& line) {
    return line.starts_with("VT_SETMODE") || line.starts_with("KDSETMODE") ||
           line.starts_with("KDSKBMODE") || line.starts_with("VT_RELDISP");
}

// The three paths fail at different depths: a VT that is not the active one, a path that cannot be
// opened, and a file that opens but answers no VT request. The last two rows show that a
// descriptor already opened must be closed again as well.
TEST_F(RawSessionVtTest, ASetUpThatFailsTakesNoVtControlAndLeaksNothing) {
    const struct {
        const char* tty;
        const char* error;
    } cases[] = {
        {"/dev/tty2", "Raw mode must start on the selected active VT"},
        {"/dev/missing", "Could not open raw VT /dev/missing: No such file or directory"},
        {"/dev/null", "Could not save Linux VT state"},
    };
    const MarkedSigint marker;
    const int descriptors = TeskTest::openDescriptorCount();
    for (const auto& entry : cases) {
        {
            // The inner scope destroys the session before the handler and the descriptors are
            // checked, so what its teardown does counts too.
            Tesk::RawSession session(entry.tty);
            std::string error;
            EXPECT_FALSE(state(session).setupVt(error));
            EXPECT_EQ(error, entry.error);
            EXPECT_FALSE(session.active());
        }
        const auto requests = log_.fresh();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(), consoleRequest), 0) << entry.tty;
        EXPECT_TRUE(MarkedSigint::marked()) << entry.tty;
        EXPECT_EQ(TeskTest::openDescriptorCount(), descriptors) << entry.tty;
    }
}

TEST_F(RawSessionVtTest, WithoutAnActiveVtToFindTheEmptyPathIsRefusedAndLeaksNothing) {
    const std::filesystem::path console = "/dev/tty0";
    const std::filesystem::path away = "/dev/tty0.away";
    // Moved aside rather than deleted, because the fixture's console has to be back in place when
    // the test ends.
    std::filesystem::rename(console, away);
    const int descriptors = TeskTest::openDescriptorCount();
    // The first pass has no /dev/tty0 at all, the second has one that opens but is no console;
    // both must give the same message.
    for (const bool replaced : {false, true}) {
        if (replaced) {
            // Opens, but answers no VT request.
            std::filesystem::create_symlink("/dev/null", console);
        }
        Tesk::RawSession session;
        std::string error;
        EXPECT_FALSE(state(session).setupVt(error));
        EXPECT_EQ(error, noActiveVt);
        EXPECT_EQ(TeskTest::openDescriptorCount(), descriptors) << replaced;
    }
    std::filesystem::remove(console);
    std::filesystem::rename(away, console);
}

TEST_F(RawSessionVtTest, TheSessionTakesTheActiveVtAloneAndTeardownGivesEverythingBack) {
    const MarkedSigint marker;
    {
        Tesk::RawSession session;
        takeVt(session);
        giveCard(session);
        EXPECT_EQ(state(session).ttyPath, "/dev/tty1");
        EXPECT_TRUE(session.active());
        EXPECT_FALSE(MarkedSigint::marked());
        // The four modes and the active VT are read before the first change, since teardown needs
        // the old values. Process-controlled switching comes before graphics mode and the keyboard
        // change, and master is taken last, when the card is given.
        EXPECT_THAT(log_.fresh(),
                    ElementsAre("VT_GETSTATE tty0 = 0", "VT_GETMODE tty1 = 0", "KDGETMODE tty1 = 0",
                                "KDGKBMODE tty1 = 0", "VT_GETSTATE tty1 = 0",
                                "VT_SETMODE tty1 process rel=10 acq=12 = 0", "KDSETMODE tty1 1 = 0",
                                "KDSKBMODE tty1 4 = 0", "drmSetMaster card0 = 0"));

        // Refused while the first session lives. The log is next read after both are destroyed, so
        // the four teardown entries expected there also show that this one sent no console
        // request.
        Tesk::RawSession second;
        std::string error;
        EXPECT_FALSE(state(second).setupVt(error));
        EXPECT_EQ(error, "Another raw session owns VT signals");
        EXPECT_FALSE(second.active());
    }
    EXPECT_TRUE(MarkedSigint::marked());
    // Master goes first, while the VT is still held. Keyboard mode 3 and display mode 0 are the
    // values read at set-up, not fixed defaults.
    EXPECT_THAT(log_.fresh(), ElementsAre("drmDropMaster card0 = 0", "VT_SETMODE tty1 auto = 0",
                                          "KDSKBMODE tty1 3 = 0", "KDSETMODE tty1 0 = 0"));
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> split;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        split.push_back(line);
    }
    return split;
}

TEST_F(RawSessionVtTest, TracesShowTheVtAtEachStepAndFailuresGoToStandardError) {
    std::string error;
    ASSERT_TRUE(Vorel::Debug::configure_verbose("comp", error)) << error;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        Tesk::RawSession session;
        takeVt(session);
        giveCard(session);
        // Gives master up behind the session's back, so its own drop at teardown fails with EINVAL
        // and yields the one line expected on standard error.
        drmDropMaster(state(session).cards.front()->descriptor());
    }
    // Read after the session's scope has closed; otherwise the shutdown and restore lines would be
    // missing.
    const std::string traced = ::testing::internal::GetCapturedStdout();
    const std::string failed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Vorel::Debug::configure_verbose("none", error));
    // While the VT is held the keyboard is in mode 4 and the display in mode 1, yet the saved
    // values stay those read before acquiring, which is what the last trace line returns to.
    const std::string held = " tty=/dev/tty1 display=1 keyboard=4 vt-mode=1 active=1 "
                             "query-results=0,0,0,0 saved=0,3,0";
    const std::string text = " tty=/dev/tty1 display=0 keyboard=3 vt-mode=0 active=1 "
                             "query-results=0,0,0,0 saved=0,3,0";
    EXPECT_THAT(lines(traced),
                ElementsAre("[raw] before-acquire" + text, "[raw] acquired" + held,
                            "[raw] shutdown-start" + held,
                            "[raw] /dev/tty1 restore VT_SETMODE succeeded",
                            "[raw] /dev/tty1 restore KDSKBMODE succeeded",
                            "[raw] /dev/tty1 restore KDSETMODE succeeded", "[raw] restored" + text));
    EXPECT_THAT(lines(failed), ElementsAre("[raw] /dev/tty1 drmDropMaster failed: Invalid argument"));
}

TEST_F(RawSessionVtTest, ASetUpRefusedHalfwayIsUndoneInOrderAtTeardown) {
    // Each row names the request to refuse and the changes that succeeded before it. Refusing
    // KDSKBMODE, for example, leaves VT_SETMODE and KDSETMODE in the log, while the refused
    // request itself is not logged.
    const struct {
        unsigned long refused;
        std::vector<std::string> taken;
    } cases[] = {
        {VT_SETMODE, {}},
        {KDSETMODE, {"VT_SETMODE tty1 process rel=10 acq=12 = 0"}},
        {KDSKBMODE, {"VT_SETMODE tty1 process rel=10 acq=12 = 0", "KDSETMODE tty1 1 = 0"}},
    };
    const MarkedSigint marker;
    for (const auto& entry : cases) {
        {
            Tesk::RawSession session;
            TeskTest::refuseNextConsoleRequest(entry.refused);
            std::string error;
            EXPECT_FALSE(state(session).setupVt(error));
            EXPECT_EQ(error, "Could not acquire Linux VT control");
            EXPECT_FALSE(session.active());
            auto requests = log_.fresh();
            // The five are VT_GETSTATE on tty0, then VT_GETMODE, KDGETMODE, KDGKBMODE and
            // VT_GETSTATE on tty1; a further query at set-up would change this count.
            requests.erase(requests.begin(), requests.begin() + 5); // the VT's state read
            EXPECT_EQ(requests, entry.taken) << entry.refused;
        }
        EXPECT_TRUE(MarkedSigint::marked());
        // All three restores are sent whichever request was refused, even when none had succeeded.
        EXPECT_THAT(log_.fresh(), ElementsAre("VT_SETMODE tty1 auto = 0", "KDSKBMODE tty1 3 = 0",
                                              "KDSETMODE tty1 0 = 0"));
    }
}

TEST_F(RawSessionVtTest, AQuitDuringAWaitEndsItAndTheNextPumpOnlyAsksToQuit) {
    Tesk::RawSession session;
    takeVt(session);
    // Discards the entries from taking the VT, so that the empty log expected after the first pump
    // speaks for that pump alone.
    log_.fresh();
    std::thread quit([] { kill(getpid(), SIGINT); });
    // An interrupted wait reports nothing; the pipe's byte, written after
    // the flag, ends the next.
    awaitRawEvent(session);
    quit.join();
    // Handled before the request returns, as the signal comes from this thread.
    ASSERT_TRUE(TeskRawSeat::switchVt(2).ok);
    // A quit and a switch are now both pending. This pass reports the quit and leaves the VT held;
    // the release is acknowledged by the pump after it.
    session.pump();
    EXPECT_TRUE(session.terminationRequested());
    EXPECT_TRUE(session.active());
    EXPECT_THAT(log_.fresh(), IsEmpty()) << "the switch waits for the next pass";
    session.pump();
    EXPECT_FALSE(session.active());
    EXPECT_THAT(log_.fresh(), ElementsAre("VT_RELDISP tty1 1 = 0"));
    ASSERT_TRUE(TeskRawSeat::switchVt(1).ok);
}

TEST_F(RawSessionVtTest, ASwitchAwayAndBackGivesUpAndRetakesMasterThenRescans) {
    Tesk::RawSession session;
    int rescans = 0;
    session.setDisplaysChanged([&] { ++rescans; });
    takeVt(session);
    giveCard(session);
    log_.fresh();

    ASSERT_TRUE(TeskRawSeat::switchVt(2).ok);
    awaitRawEvent(session);
    session.pump();
    EXPECT_FALSE(session.active());
    // Master must be dropped before VT_RELDISP 1 lets the switch go ahead, or the next VT's owner
    // could find the card still taken.
    EXPECT_THAT(log_.fresh(), ElementsAre("drmDropMaster card0 = 0", "VT_RELDISP tty1 1 = 0"));

    ASSERT_TRUE(TeskRawSeat::switchVt(1).ok);
    awaitRawEvent(session);
    session.pump();
    EXPECT_TRUE(session.active());
    const auto requests = log_.fresh();
    // Guards the two indexed reads. The rescan may add requests of its own, so the whole list is
    // not compared.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], "VT_RELDISP tty1 2 = 0");
    EXPECT_EQ(requests[1], "drmSetMaster card0 = 0");
    EXPECT_EQ(rescans, 1);
    ASSERT_EQ(state(session).connectors.size(), 1u);
    EXPECT_EQ(state(session).connectors[0].metadata.name, "HDMI-A-1");
}

TEST_F(RawSessionVtTest, WhileMasterIsHeldElsewhereEachRetryWakesTheWaitOnce) {
    Tesk::RawSession session;
    int rescans = 0;
    session.setDisplaysChanged([&] { ++rescans; });
    takeVt(session);
    giveCard(session);
    ASSERT_TRUE(TeskRawSeat::switchVt(2).ok);
    awaitRawEvent(session);
    session.pump();
    // Taken while the session is away, so its attempt to regain master on return meets EBUSY.
    ASSERT_TRUE(TeskRawSeat::holdMaster("card0").ok);
    ASSERT_TRUE(TeskRawSeat::switchVt(1).ok);
    awaitRawEvent(session);
    log_.fresh();
    session.pump();

    constexpr int retries = 3;
    for (int retry = 0; retry < retries; ++retry) {
        // Nothing has written to wake_ and there is no limit, so the session itself must bound the
        // wait. It returns false, as a retry falling due is no raw event.
        EXPECT_FALSE(session.wait(wake_, std::nullopt)) << "woken by the retry's deadline";
        session.pump();
        EXPECT_FALSE(session.active());
    }
    EXPECT_EQ(rescans, 0);
    ASSERT_TRUE(TeskRawSeat::freeMaster("card0").ok);
    EXPECT_FALSE(session.wait(wake_, std::nullopt));
    session.pump();
    EXPECT_TRUE(session.active());
    EXPECT_EQ(rescans, 1);
    auto requests = log_.fresh();
    // Six entries matter: one VT_RELDISP, the EBUSY from the pump before the loop, three from the
    // loop, and the final success. The minimum keeps resize from padding a shorter log with empty
    // strings.
    requests.resize(std::min<std::size_t>(requests.size(), retries + 3));
    EXPECT_THAT(requests, ElementsAre("VT_RELDISP tty1 2 = 0", "drmSetMaster card0 = EBUSY",
                                      "drmSetMaster card0 = EBUSY", "drmSetMaster card0 = EBUSY",
                                      "drmSetMaster card0 = EBUSY", "drmSetMaster card0 = 0"));
}

TEST_F(RawSessionVtTest, TheWaitEndsWithItsWakeAndFailsOnAClosedDescriptor) {
    Tesk::RawSession session;
    EXPECT_FALSE(session.wait(wake_, 0.0));
    const uint64_t one = 1;
    ASSERT_EQ(write(wake_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_FALSE(session.wait(wake_, std::nullopt)) << "the wake is no raw event";

    takeVt(session);
    // The wait must throw here; with no limit, ignoring the dead descriptor could leave it blocked
    // for good.
    close(wake_);
    try {
        session.wait(wake_, std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Raw session event descriptor became unavailable");
    }
    // The number is closed and the system may reuse it, so wake_ must no longer name it.
    wake_ = -1;
}

} // namespace
