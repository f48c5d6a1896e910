// The software cursor in the scanout of two raw windows side by side: A
// (64x48 at 0, 0) and B (32x48 at 64, 0), moved by a stand-in mouse and
// hidden by a stand-in touchscreen, also over a window's post-processing.

#include "RawWindowsFixture.h"
#include "platform/raw/RawOutput.h"
#include "tests/support/raw/PrivateDevices.h"
#include "tools/raw-seat/SeatControl.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t connectorA = 41;
constexpr std::uint32_t connectorB = 42;
constexpr std::uint32_t clearA = 0x204060;
constexpr std::uint32_t clearB = 0x603020;
constexpr std::uint32_t white = 0xffffff;
constexpr std::uint32_t black = 0x000000;

class RawCursorPixelsTest : public TeskTest::RawWindowsFixture {
protected:
    RawCursorPixelsTest() {
        TeskTest::writeDeviceFile("input/event0", "name Mouse\ncapabilities pointer\n");
        TeskTest::writeDeviceFile("input/event1", "name Touchscreen\ncapabilities touch\n");
    }
    ~RawCursorPixelsTest() override {
        TeskTest::removeDeviceFile("input/event0");
        TeskTest::removeDeviceFile("input/event1");
    }

    void SetUp() override {
        a_ = openRawWindow();
        b_ = openRawWindow();
        ASSERT_NE(a_, 0u);
        ASSERT_NE(b_, 0u);
        paint(a_, clearA, {0, 0, 0, 0}, 0);
        paint(b_, clearB, {0, 0, 0, 0}, 0);
    }

    Tesk::RawSession::Impl::Output& output(uint32_t id) {
        return dynamic_cast<Tesk::RawSession::Impl::Output&>(*compositor_.getOutput(id));
    }
    // Moves the stand-in mouse; its event reaches the session at the next pump.
    static void move(double dx, double dy) {
        ASSERT_EQ(TeskRawSeat::motion("event0", dx, dy).reached, 1);
    }
    // Both connectors' next pictures.
    std::pair<TeskTest::ScanoutPicture, TeskTest::ScanoutPicture> frames() {
        const auto left = nextScanout(a_, connectorA);
        const auto right = nextScanout(b_, connectorB);
        EXPECT_TRUE(left && right);
        return {left.value_or(TeskTest::ScanoutPicture{}), right.value_or(TeskTest::ScanoutPicture{})};
    }

    uint32_t a_ = 0;
    uint32_t b_ = 0;
};

TEST_P(RawCursorPixelsTest, TheArrowsTipSitsOnThePointer) {
    move(20, 10);
    const auto [left, right] = frames();
    ASSERT_EQ(left.width, 64);
    // The tip at (20, 10): the outline starts at the pointer, below its
    // diagonal edge, and nothing lies left of it or above it.
    EXPECT_EQ(left.at(20, 11), black);
    EXPECT_EQ(left.at(20, 20), black);
    EXPECT_EQ(left.at(19, 11), clearA);
    EXPECT_EQ(left.at(20, 9), clearA);
    EXPECT_EQ(left.at(23, 20), white) << "the arrow's white inside";
    EXPECT_EQ(left.at(40, 11), clearA);
    EXPECT_EQ(right.at(5, 20), clearB);
}

TEST_P(RawCursorPixelsTest, OnlyTheOutputUnderThePointerShowsTheCursor) {
    output(a_).setCursor("crosshair");
    output(b_).setCursor("crosshair");
    // The crosshair's bar runs 12 pixels either side of the pointer.
    move(63.5, 20);
    auto [left, right] = frames();
    EXPECT_EQ(left.at(55, 20), white);
    EXPECT_EQ(right.at(5, 20), clearB) << "B's overlay is cleared";
    move(0.5, 0);
    std::tie(left, right) = frames();
    EXPECT_EQ(left.at(55, 20), clearA) << "A's overlay is cleared";
    EXPECT_EQ(right.at(5, 20), white);

    output(b_).setPointerEvents(false);
    std::tie(left, right) = frames();
    EXPECT_EQ(right.at(5, 20), white) << "pointer events off still show the cursor";
}

TEST_P(RawCursorPixelsTest, ATouchHidesTheCursorUntilThePointerMoves) {
    output(a_).setCursor("crosshair");
    move(30, 20);
    EXPECT_EQ(frames().first.at(25, 20), white);
    ASSERT_EQ(TeskRawSeat::touchDown("event1", 0, 0.5, 0.5).reached, 1);
    auto [left, right] = frames();
    EXPECT_EQ(left.at(25, 20), clearA);
    EXPECT_EQ(right.at(5, 20), clearB);
    move(1, 0);
    EXPECT_EQ(frames().first.at(25, 20), white);
}

TEST_P(RawCursorPixelsTest, TheCursorIsDrawnOverTheWindowsPassesUnprocessed) {
    // The pass's programs come through the compositor's asset store.
    std::string error;
    ASSERT_TRUE(assets_.mountPath(TESK_TEST_EFFECT_SHADER_DIR, "/fx", &error)) << error;
    // Mode 1: the pass sees the whole frame.
    const TeskPostFxPass invert{.id = "invert",
                                .enabled = true,
                                .vert = "/fx/fullscreen.vert.spv",
                                .frag = "/fx/invert.frag.spv",
                                .mode = 1,
                                .params = nullptr,
                                .paramCount = 0};
    const TeskPostFxConfig passes{true, &invert, 1};
    ASSERT_TRUE(tesk_set_window_postfx(a_, &passes));
    // The pass inverts linear values: only black and white come out exact.
    paint(a_, black, {0, 0, 0, 0}, 0);
    move(20, 10);
    const auto left = frames().first;
    EXPECT_EQ(left.at(40, 11), white) << "the window goes through the pass";
    // The pass would turn the outline white and the inside black.
    EXPECT_EQ(left.at(20, 11), black);
    EXPECT_EQ(left.at(23, 20), white);
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawCursorPixelsTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

} // namespace
