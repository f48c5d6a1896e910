#include "RawWindowsFixture.h"

#include "tests/compositor/support/CallbackRecorder.h"
#include "tools/raw-seat/SeatControl.h"

#include "platform/raw/RawOutput.h"
#include "tests/support/raw/PrivateDevices.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace {

using TeskTest::RawWindowsFixture;
using ::testing::Contains;
using ::testing::ElementsAre;

using Lines = std::vector<std::string>;

// `lines` less those that start with one of `prefixes`.
Lines withoutPrefixes(Lines lines, std::initializer_list<std::string_view> prefixes) {
    std::erase_if(lines, [&](const std::string& line) {
        return std::ranges::any_of(
            prefixes, [&](std::string_view prefix) { return line.starts_with(prefix); });
    });
    return lines;
}

// Adds the callback recorder and access to the session's internals to the fixture. The helpers
// that wait do so by pumping the compositor, so the session's own handlers run while a test waits
// for their effect.
class RawWindowsTest : public RawWindowsFixture {
protected:
    RawWindowsTest() { recorder_.registerAll(); }
    ~RawWindowsTest() override {
        // recorder_ is destroyed before the base fixture and its compositor, so the callbacks are
        // taken off it here, while it still exists.
        tesk_set_compositor_callbacks(nullptr);
        tesk_set_raw_callbacks(nullptr);
    }

    // Needs a live session: rawSession is only observed, and without a session the lock gives
    // null, which is dereferenced here. The reference stays good only while something else owns
    // the session, so it must not be kept past the destruction of the last window.
    Tesk::RawSession::Impl& session() {
        return state(*std::dynamic_pointer_cast<Tesk::RawSession>(compositor_.rawSession.lock()));
    }
    Tesk::RawSession::Impl::Output& output(uint32_t id) {
        return dynamic_cast<Tesk::RawSession::Impl::Output&>(*compositor_.getOutput(id));
    }
    // Waits until the raw callbacks reported `line`.
    bool reported(const std::string& line) {
        // Searches everything recorded since the last take() and removes nothing. A line that
        // arrived before the call therefore counts too, so tests empty the recorder first when an
        // older report with the same text could match.
        return pumpUntil([&] {
            return std::find(recorder_.lines.begin(), recorder_.lines.end(), line) !=
                   recorder_.lines.end();
        });
    }
    bool seatLogged(const std::string& line, std::vector<std::string>& seen) {
        return pumpUntil([&] {
            // fresh() gives each entry once, so the entries are gathered in `seen` across pumps.
            // The caller gets the whole exchange, including what came before the awaited line.
            for (const std::string& entry : log_.fresh()) {
                seen.push_back(entry);
            }
            return std::find(seen.begin(), seen.end(), line) != seen.end();
        });
    }
    std::string displayState(std::uint32_t connector) {
        // A file that cannot be opened reads as an empty string. Callers compare substr(0, 11),
        // the length of "acquired=0" with its newline; that is valid on an empty string too and
        // then simply fails to match.
        std::ifstream file(cards_.state("card0", connector));
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Switches to VT n and pumps until the session answered.
    std::vector<std::string> switchVt(int number, const std::string& answer) {
        std::vector<std::string> seen;
        // Failures here are EXPECTs, because a function that returns a value cannot use ASSERT.
        // The caller still gets the requests seen so far, which the failure message prints.
        EXPECT_TRUE(TeskRawSeat::switchVt(number).ok);
        EXPECT_TRUE(seatLogged(answer, seen)) << ::testing::PrintToString(seen);
        return seen;
    }

    // The output-state and display reports since the last call; keyboard
    // focus and the modifiers sent with it have their own tests.
    Lines outputReports() { return withoutPrefixes(recorder_.take(), {"focus ", "modifiers "}); }
    // The seat requests since the last call, less the traces' queries.
    Lines seatChanges() { return withoutPrefixes(log_.fresh(), {"KDG", "VT_GET"}); }

    TeskTest::CallbackRecorder recorder_;
};

// The requests that hand the VT back, in the order they must appear: automatic switching first,
// then the keyboard mode, then the display mode. The trailing "= 0" is each request's result.
const std::vector<std::string> restoredVt{"VT_SETMODE tty1 auto = 0", "KDSKBMODE tty1 3 = 0",
                                          "KDSETMODE tty1 0 = 0"};

constexpr std::uint32_t hdmi1 = 41;
constexpr std::uint32_t hdmi2 = 42;

// The card with its first connector unplugged.
const char* const secondConnectorOnly = R"(owner any
connector id=42 type=11 index=2 state=connected size=300x340
  drm-mode 32x48@60 preferred
  vulkan-mode 32x48@59940
)";

TEST_P(RawWindowsTest, AWindowShowsItsClearColourAndUiOnItsConnector) {
    // The trace has to start before the window opens, as the line naming the chosen mode is
    // written during the opening.
    traceCompositor();
    const uint32_t id = openRawWindow();
    const Lines traced = tracedLines();
    ASSERT_NE(id, 0u);
    EXPECT_THAT(traced, Contains("[raw-output] HDMI-A-1 64x48 @ 60 Hz"));
    paint(id, 0x204060, {8, 4, 24, 12}, 0xff0000);
    const auto shown = nextScanout(id, hdmi1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 64);
    EXPECT_EQ(shown->height, 48);
    // The box covers x 8 to 23 and y 4 to 11, its far edges being exclusive: (23, 11) is the last
    // red pixel, while (24, 11) and (23, 12) already show the clear colour. The corners (0, 0) and
    // (63, 47) show that the clear reaches the whole mode.
    const struct {
        int x, y;
        std::uint32_t rgb;
    } pixels[] = {{0, 0, 0x204060}, {8, 4, 0xff0000}, {23, 11, 0xff0000}, {24, 11, 0x204060},
                  {23, 12, 0x204060}, {63, 47, 0x204060}};
    for (const auto& pixel : pixels) {
        EXPECT_EQ(shown->at(pixel.x, pixel.y), pixel.rgb) << pixel.x << "," << pixel.y;
    }
}

TEST_P(RawWindowsTest, DestroyingTheLastWindowReleasesTheDisplayAndRestoresTheVt) {
    const uint32_t id = openRawWindow();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(nextScanout(id, hdmi1));
    // Drops the requests made while opening, so that seatChanges() below compares those of the
    // teardown alone.
    log_.fresh();
    traceCompositor();
    ASSERT_TRUE(tesk_destroy_window(id));
    compositor_.processInputEvents();
    const Lines traced = tracedLines();
    EXPECT_THAT(traced, Contains("[raw] vkReleaseDisplayEXT connector=41 result=0"));
    EXPECT_EQ(compositor_.rawSession.lock(), nullptr);
    // An exact list, so order counts: DRM master is given up before the VT is restored, and
    // nothing else is asked of the seat apart from the filtered queries.
    EXPECT_EQ(seatChanges(), (Lines{"drmDropMaster card0 = 0", restoredVt[0], restoredVt[1],
                                    restoredVt[2]}));
    EXPECT_EQ(displayState(hdmi1).substr(0, 11), "acquired=0\n");
}

TEST_P(RawWindowsTest, TwoWindowsWithoutSelectorsSitSideBySide) {
    const uint32_t first = openRawWindow();
    const uint32_t second = openRawWindow();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    TeskWindowInfo info{};
    ASSERT_TRUE(tesk_get_window_info(second, &info));
    // The first window is 64 wide and starts at 0, so the second begins at x 64, on the same row.
    EXPECT_EQ(info.x, 64);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, 32);
    // An empty box leaves the clear colour alone, so one pixel anywhere is enough to tell which
    // window reached which connector.
    paint(first, 0x0000ff, {0, 0, 0, 0}, 0);
    paint(second, 0x00ff00, {0, 0, 0, 0}, 0);
    const auto left = nextScanout(first, hdmi1);
    const auto right = nextScanout(second, hdmi2);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->at(10, 10), 0x0000ffu);
    EXPECT_EQ(right->at(10, 10), 0x00ff00u);
}

TEST_P(RawWindowsTest, ARefusedAcquireEndsTheSessionAndRestoresTheVt) {
    // The number after @ picks the call that fails, here the first. It has to be set before
    // preparationError() opens the session.
    layer_.setFaults("fail=vkAcquireDrmDisplayEXT@1:VK_ERROR_INITIALIZATION_FAILED");
    EXPECT_EQ(preparationError(""),
              "Could not acquire HDMI-A-1; raw mode needs DRM master and a free output");
    EXPECT_EQ(compositor_.rawSession.lock(), nullptr);
    const Lines requests = log_.fresh();
    // Guards the iterator arithmetic below. Only the last three requests are compared, because the
    // ones before them belong to setting the session up.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(Lines(requests.end() - 3, requests.end()), restoredVt);
}

// The second window's display has no plane left while the first shows.
class RawWindowsOnOnePlaneTest : public RawWindowsTest {
protected:
    // Set before a window exists, so the first window takes the only plane there is.
    RawWindowsOnOnePlaneTest() { layer_.setFaults("display-planes=1"); }
};

TEST_P(RawWindowsOnOnePlaneTest, TheSecondWindowWaitsForTheFirstToGiveItsPlaneBack) {
    const uint32_t first = openRawWindow();
    ASSERT_NE(first, 0u);
    const std::string second = connectorId("HDMI-A-2");
    EXPECT_EQ(preparationError(second), "No compatible free display plane/surface for HDMI-A-2");
    // The session still serves the first window only.
    EXPECT_EQ(session().live().size(), 1u);
    // Destroying the first window gives its plane back, so the connector refused above can now be
    // opened under the same id.
    ASSERT_TRUE(tesk_destroy_window(first));
    compositor_.processInputEvents();
    const uint32_t next = openRawWindow(second);
    ASSERT_NE(next, 0u);
    paint(next, 0x00ff00, {0, 0, 0, 0}, 0);
    const auto shown = nextScanout(next, hdmi2);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->at(5, 5), 0x00ff00u);
}

// TEST_P cases belong to the exact fixture class they name and are not inherited, so each derived
// fixture needs its own instantiation. Every case then runs once per acquisition rule.
INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawWindowsOnOnePlaneTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

// Each card has its own GPU, which takes one acquisition of its own.
TEST_P(RawWindowsTest, WindowsOnTwoCardsEachDrawAndComeBackAfterAVtSwitch) {
    ASSERT_TRUE(layer_.addSecondGpu());
    // The uuids match the owner lines written below, which is what ties card0 to the first GPU and
    // card1 to the second.
    layer_.setFaults("device-uuid@0=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;"
                     "device-uuid@1=bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    // The offset of 10 is the length of "owner any" with its newline, so the new owner line takes
    // the place of that one and the connector lines follow unchanged.
    TeskTest::writeDeviceFile("dri/card0", std::string("owner aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n") +
                                               (twoConnectorCard + 10));
    TeskTest::writeDeviceFile("dri/card1", std::string("owner bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n") +
                                               (twoConnectorCard + 10));
    const uint32_t first = openRawWindow();
    // Both cards have an HDMI-A-1 with connector id 41, so the name alone would be ambiguous. The
    // selector puts the owner's uuid in front, and the scanouts below have to name the card as
    // well.
    const uint32_t second = openRawWindow("drm:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb:HDMI-A-1");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    // An ASSERT in here leaves only the lambda; the test goes on and is marked as failed.
    const auto showBoth = [&](std::uint32_t firstRgb, std::uint32_t secondRgb) {
        paint(first, firstRgb, {0, 0, 0, 0}, 0);
        paint(second, secondRgb, {0, 0, 0, 0}, 0);
        const auto onCard0 = nextScanout(first, hdmi1, "card0");
        const auto onCard1 = nextScanout(second, hdmi1, "card1");
        ASSERT_TRUE(onCard0 && onCard1);
        EXPECT_EQ(onCard0->at(10, 10), firstRgb);
        EXPECT_EQ(onCard1->at(10, 10), secondRgb);
    };
    showBoth(0x0000ff, 0x00ff00);
    EXPECT_EQ(TeskTest::VulkanLayerEnvironment::calls("vkAcquireDrmDisplayEXT"), 2u);

    // Opening may have reported "output 2 1" already. Without emptying the recorder here, the wait
    // after the switch back could be satisfied by that older line.
    recorder_.take();
    const Lines away = switchVt(2, "VT_RELDISP tty1 1 = 0");
    EXPECT_THAT(away, Contains("drmDropMaster card1 = 0"));
    switchVt(1, "drmSetMaster card1 = 0");
    ASSERT_TRUE(reported("output 2 1"));
    // New colours, so that a picture left from before the switch cannot pass.
    showBoth(0xffff00, 0xff00ff);
    TeskTest::removeDeviceFile("dri/card1");
}

TEST_P(RawWindowsTest, AVtSwitchSuspendsTheOutputAndTheReturnShowsFramesAgain) {
    const uint32_t id = openRawWindow();
    ASSERT_NE(id, 0u);
    paint(id, 0x0000ff, {0, 0, 0, 0}, 0);
    ASSERT_TRUE(nextScanout(id, hdmi1));
    traceCompositor();
    // VT_RELDISP with argument 1 lets the kernel complete the switch; the 0 after the equals sign
    // is the request's result. The session gives that answer after the display is released, so
    // everything checked below has happened by then.
    const Lines away = switchVt(2, "VT_RELDISP tty1 1 = 0");
    const Lines traced = tracedLines();
    EXPECT_THAT(away, Contains("drmDropMaster card0 = 0"));
    EXPECT_THAT(traced, Contains("[raw] vkReleaseDisplayEXT connector=41 result=0"));
    // The report reads "output", the window id, then 1 for usable or 0 for suspended.
    EXPECT_THAT(recorder_.take(), Contains("output 1 0"));
    EXPECT_FALSE(output(id).ready());
    EXPECT_EQ(displayState(hdmi1).substr(0, 11), "acquired=0\n");

    switchVt(1, "drmSetMaster card0 = 0");
    // Getting DRM master back does not yet mean the output can draw, so the test waits for its own
    // report before it paints.
    ASSERT_TRUE(reported("output 1 1"));
    paint(id, 0xffff00, {8, 4, 24, 12}, 0xff0000);
    const auto shown = nextScanout(id, hdmi1);
    ASSERT_TRUE(shown) << "a new surface shows the next frame";
    EXPECT_EQ(shown->at(3, 3), 0xffff00u);
    EXPECT_EQ(shown->at(8, 4), 0xff0000u);
    EXPECT_EQ(displayState(hdmi1).substr(0, 11), "acquired=1\n");
}

TEST_P(RawWindowsTest, AWindowThatCannotStopPresentingHoldsTheVtUntilItCan) {
    const uint32_t id = openRawWindow();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(nextScanout(id, hdmi1));
    int asked = 0;
    bool canStop = false;
    // Starts from the output's present callbacks and replaces suspend alone, so the rest of the
    // window's handling stays as it was. A false result tells the session that the window still
    // presents.
    Tesk::OutputCallbacks hooked = output(id).bundle();
    hooked.suspend = [&] {
        ++asked;
        return canStop;
    };
    output(id).setCallbacks(std::move(hooked));
    recorder_.take();

    // Argument 0 refuses the switch. The session stays active and keeps the display, as the checks
    // below show.
    switchVt(2, "VT_RELDISP tty1 0 = 0");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(session().vtActive);
    // Three calls are the one made by the switch itself and two retries.
    EXPECT_TRUE(pumpUntil([&] { return asked == 3; })) << "retried every 250 ms";
    EXPECT_EQ(displayState(hdmi1).substr(0, 11), "acquired=1\n");
    canStop = true;
    ASSERT_TRUE(reported("output 1 0"));
    // Stopped with the VT still held: the re-scan shows it again.
    ASSERT_TRUE(reported("output 1 1"));
    // The earlier switch was refused, so leaving takes a new one, which is granted now that
    // suspend returns true.
    switchVt(2, "VT_RELDISP tty1 1 = 0");
    EXPECT_FALSE(session().vtActive);
    switchVt(1, "drmSetMaster card0 = 0");
}

TEST_P(RawWindowsTest, AConnectorThatGoesAndComesBackKeepsItsOutput) {
    const uint32_t id = openRawWindow();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(nextScanout(id, hdmi1));
    recorder_.take();
    TeskTest::writeDeviceFile("dri/card0", secondConnectorOnly);
    session().refresh();
    // An exact list: one report for the output that stopped, then one for the changed set of
    // displays. Nothing is reported as closed.
    EXPECT_EQ(outputReports(), (Lines{"output 1 0", "displays"}));
    EXPECT_EQ(compositor_.getOutput(id).get(), &output(id));
    EXPECT_FALSE(output(id).ready());

    // The same connector returns with a wider mode. The vulkan-mode rate is in thousandths of a
    // hertz, as in Vulkan's display modes, so 60000 here is the 60 of the drm-mode line.
    TeskTest::writeDeviceFile("dri/card0", R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 80x48@60 preferred
  vulkan-mode 80x48@60000
)");
    session().refresh();
    EXPECT_EQ(outputReports(), (Lines{"output 1 1", "displays"}));
    // The window takes the new mode's width without being opened again.
    EXPECT_EQ(window(id).width, 80);
    paint(id, 0x00ffff, {0, 0, 0, 0}, 0);
    const auto shown = nextScanout(id, hdmi1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 80);
    // The last pixel of the 80x48 mode. Its x of 79 lies beyond the old width of 64, so a surface
    // still at the old size would not pass.
    EXPECT_EQ(shown->at(79, 47), 0x00ffffu);
    TeskTest::writeDeviceFile("dri/card0", twoConnectorCard);
}

TEST_P(RawWindowsTest, OutputsMoveOnlyToFreePlacesAndASuspendedOneComesBackThere) {
    const uint32_t first = openRawWindow();
    const uint32_t second = openRawWindow();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    // At (10, 10) the 32x48 output would overlap the first one, which covers x 0 to 63 and y 0 to
    // 47. The move is refused and the old position stays.
    EXPECT_FALSE(tesk_set_output_position(second, 10, 10));
    EXPECT_EQ(output(second).metadata().x, 64);
    // The first display grows under the second: it no longer fits.
    TeskTest::writeDeviceFile("dri/card0", R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 80x48@60 preferred
  vulkan-mode 80x48@60000
connector id=42 type=11 index=2 state=connected size=300x340
  drm-mode 32x48@60 preferred
  vulkan-mode 32x48@59940
)");
    recorder_.take();
    session().refresh();
    // At 80 wide the first output would reach x 79, over the second, which starts at 64. The one
    // that no longer fits is suspended and the other is left where it is.
    EXPECT_THAT(recorder_.take(), Contains("output 1 0"));
    EXPECT_FALSE(output(first).ready());
    // Below the second output's 48 rows nothing is in the way, so the move succeeds. It also
    // resumes the output within the call: the report is there without pumping.
    EXPECT_TRUE(tesk_set_output_position(first, 0, 48));
    EXPECT_THAT(recorder_.take(), Contains("output 1 1"));
    EXPECT_TRUE(output(first).ready());
    TeskTest::writeDeviceFile("dri/card0", twoConnectorCard);
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawWindowsTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

// Both displays of card0, under either rule: drivers that acquire each
// display on their own, and those that take one acquisition per GPU that
// covers the card, refuse a second and end it (closing its descriptor) on
// the release of any display.
class RawWindowsOnOneCardTest : public RawWindowsTest {
protected:
    // Both displays of card0, blue on the left and green on the right.
    void openBoth() {
        // Opening order fixes both the connectors and the ids in the reports: the left window is
        // "output 1" on HDMI-A-1, the right one "output 2" on HDMI-A-2.
        left_ = openRawWindow();
        right_ = openRawWindow();
        ASSERT_NE(left_, 0u);
        ASSERT_NE(right_, 0u);
        // Drops the reports of opening, so that tests compare only what follows.
        recorder_.take();
    }
    // Paints both and reads what each display then shows.
    void expectBothShow(std::uint32_t leftRgb, std::uint32_t rightRgb) {
        // Both are painted before either is presented, and both are presented before either is
        // checked, so a frame of one display that disturbs the other shows up.
        paint(left_, leftRgb, {0, 0, 0, 0}, 0);
        paint(right_, rightRgb, {0, 0, 0, 0}, 0);
        const auto left = nextScanout(left_, hdmi1);
        const auto right = nextScanout(right_, hdmi2);
        ASSERT_TRUE(left && right);
        EXPECT_EQ(left->at(10, 10), leftRgb);
        EXPECT_EQ(right->at(10, 10), rightRgb);
    }
    // Counts calls, not successes. Under the per-GPU rule the second call for a card is refused
    // but still counted, which is why the expected numbers are the same under both rules.
    static std::uint64_t acquisitions() {
        return TeskTest::VulkanLayerEnvironment::calls("vkAcquireDrmDisplayEXT");
    }
    static long releases(const Lines& traced) {
        return std::ranges::count_if(traced, [](const std::string& line) {
            return line.starts_with("[raw] vkReleaseDisplayEXT");
        });
    }

    uint32_t left_ = 0;
    uint32_t right_ = 0;
};

TEST_P(RawWindowsOnOneCardTest, EachDisplayIsAcquiredBeforeItDraws) {
    openBoth();
    expectBothShow(0x0000ff, 0x00ff00);
    EXPECT_EQ(acquisitions(), 2u);
}

TEST_P(RawWindowsOnOneCardTest, AVtSwitchAwayAndBackRedrawsBoth) {
    openBoth();
    expectBothShow(0x0000ff, 0x00ff00);
    traceCompositor();
    switchVt(2, "VT_RELDISP tty1 1 = 0");
    const Lines traced = tracedLines();
    // Under the per-GPU rule one acquisition covers the card, so it is released once, when its
    // last output has stopped. Otherwise each of the two displays is released on its own.
    EXPECT_EQ(releases(traced), GetParam() == "per-gpu" ? 1 : 2)
        << "one release per card with its last output, or one per acquired display";
    EXPECT_EQ(outputReports(), (Lines{"output 1 0", "output 2 0"}));
    EXPECT_EQ(displayState(hdmi1).substr(0, 11), "acquired=0\n");
    EXPECT_EQ(displayState(hdmi2).substr(0, 11), "acquired=0\n");

    switchVt(1, "drmSetMaster card0 = 0");
    // Output 2 is waited for as the later of the two. reported() takes nothing out, so the report
    // for output 1 is still there for the next check.
    ASSERT_TRUE(reported("output 2 1"));
    EXPECT_THAT(recorder_.lines, Contains("output 1 1"));
    expectBothShow(0xffff00, 0xff00ff);
    // Two calls when the windows opened and two more after the return.
    EXPECT_EQ(acquisitions(), 4u);
}

TEST_P(RawWindowsOnOneCardTest, OneDisplayUnpluggedAndPluggedBackRedrawsWhileTheOtherDraws) {
    openBoth();
    expectBothShow(0x0000ff, 0x00ff00);
    TeskTest::writeDeviceFile("dri/card0", secondConnectorOnly);
    session().refresh();
    EXPECT_EQ(outputReports(), (Lines{"output 1 0", "displays"}));
    paint(right_, 0x00ffff, {0, 0, 0, 0}, 0);
    // Under the per-GPU rule the release of any display ends the acquisition for the whole card. A
    // frame on the right-hand display shows that unplugging the left one did not cost it its own
    // output.
    const auto stillShown = nextScanout(right_, hdmi2);
    ASSERT_TRUE(stillShown) << "the display that remains is still driven";
    EXPECT_EQ(stillShown->at(10, 10), 0x00ffffu);

    TeskTest::writeDeviceFile("dri/card0", twoConnectorCard);
    session().refresh();
    EXPECT_EQ(outputReports(), (Lines{"output 1 1", "displays"}));
    expectBothShow(0xff0000, 0x0000ff);
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawWindowsOnOneCardTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

// As the driver refuses every acquisition once the first two were made.
class RawWindowsRefusedAgainTest : public RawWindowsOnOneCardTest {
protected:
    RawWindowsRefusedAgainTest() {
        // "@3+" fails the third call and all later ones. openBoth() uses up the first two, so the
        // windows open normally and only the return from the VT switch meets the refusal.
        layer_.setFaults("fail=vkAcquireDrmDisplayEXT@3+:VK_ERROR_INITIALIZATION_FAILED");
    }
};

TEST_P(RawWindowsRefusedAgainTest, ARefusedAcquisitionIsReportedOnceAndNeverCalledActive) {
    openBoth();
    expectBothShow(0x0000ff, 0x00ff00);
    switchVt(2, "VT_RELDISP tty1 1 = 0");
    EXPECT_EQ(outputReports(), (Lines{"output 1 0", "output 2 0"}));

    ::testing::internal::CaptureStderr();
    switchVt(1, "drmSetMaster card0 = 0");
    // Makes the session try both displays again while stderr is still captured, so a repeated
    // message would show in the exact comparison below. The -3 in it is
    // VK_ERROR_INITIALIZATION_FAILED.
    session().refresh();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "[raw] Could not acquire HDMI-A-1: vkAcquireDrmDisplayEXT returned -3\n"
                      "[raw] Could not acquire HDMI-A-2: vkAcquireDrmDisplayEXT returned -3\n")
        << "once each, though the re-scan tried again";
    EXPECT_THAT(outputReports(), ::testing::Not(Contains("output 1 1")));
    EXPECT_THAT(recorder_.lines, ::testing::Not(Contains("output 2 1")));
    EXPECT_FALSE(output(left_).ready());
    EXPECT_FALSE(output(right_).ready());
    EXPECT_EQ(displayState(hdmi1).substr(0, 11), "acquired=0\n");
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawWindowsRefusedAgainTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

// A driver that acquires each display on its own refuses the second while
// the first is held: the card's acquisition does not drive it, which only
// its frames can tell.
class RawWindowsUndrivenDisplayTest : public RawWindowsOnOneCardTest {
protected:
    RawWindowsUndrivenDisplayTest() {
        // The left window makes the first call, which succeeds; the right one's call and all later
        // ones are refused.
        layer_.setFaults("fail=vkAcquireDrmDisplayEXT@2+:VK_ERROR_INITIALIZATION_FAILED");
    }
};

TEST_P(RawWindowsUndrivenDisplayTest, IsReportedOnceAndItsFramesAreNotTriedAgain) {
    ::testing::internal::CaptureStderr();
    // Stderr is captured from before this point, because the refusal is reported while the second
    // window opens.
    openBoth();
    paint(right_, 0x00ff00, {0, 0, 0, 0}, 0);
    window(right_).needsPresent = true;
    // Opening succeeded despite the refusal, so the output stops only once its frames fail.
    // Presenting is repeated until that is reported.
    ASSERT_TRUE(pumpUntil([&] {
        compositor_.presentWindow(right_);
        return std::find(recorder_.lines.begin(), recorder_.lines.end(), "output 2 0") !=
               recorder_.lines.end();
    }));
    EXPECT_FALSE(output(right_).ready());
    // Creating a surface is the mark of a new attempt at drawing, so an unchanged count at the end
    // means that none was made.
    const std::uint64_t surfaces =
        TeskTest::VulkanLayerEnvironment::calls("vkCreateDisplayPlaneSurfaceKHR");
    window(right_).needsPresent = true;
    int passes = 0;
    // Twenty passes with a frame wanted, then a re-scan: neither may start the output again. The
    // count itself ends the wait, so its result is not checked.
    pumpUntil([&] {
        compositor_.presentWindow(right_);
        return ++passes == 20;
    });
    session().refresh();
    EXPECT_EQ(TeskTest::VulkanLayerEnvironment::calls("vkCreateDisplayPlaneSurfaceKHR"), surfaces);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[raw] Could not acquire HDMI-A-2: vkAcquireDrmDisplayEXT returned -3\n");
    paint(left_, 0x0000ff, {0, 0, 0, 0}, 0);
    const auto left = nextScanout(left_, hdmi1);
    ASSERT_TRUE(left) << "the other display still draws";
    EXPECT_EQ(left->at(10, 10), 0x0000ffu);
}

// Only the per-display rule fits here: under the per-GPU rule a refused second call is normal and
// the card's acquisition drives both displays.
INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawWindowsUndrivenDisplayTest,
                         ::testing::Values(std::string("per-display")),
                         TeskTest::displayAcquisitionName);

} // namespace
