#include "RawWindowsFixture.h"

#include "tests/compositor/support/CallbackRecorder.h"
#include "tools/raw-seat/SeatControl.h"

#include <gmock/gmock.h>

namespace {

using TeskTest::RawWindowsFixture;
using ::testing::Contains;
using ::testing::ElementsAre;

using Lines = std::vector<std::string>;

class RawWindowsTest : public RawWindowsFixture {
protected:
    RawWindowsTest() { recorder_.registerAll(); }
    ~RawWindowsTest() override {
        tesk_set_compositor_callbacks(nullptr);
        tesk_set_raw_callbacks(nullptr);
    }

    TeskTest::CallbackRecorder recorder_;
};

constexpr std::uint32_t hdmi1 = 41;
constexpr std::uint32_t hdmi2 = 42;

TEST_F(RawWindowsTest, AWindowShowsItsClearColourAndUiOnItsConnector) {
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
    const struct {
        int x, y;
        std::uint32_t rgb;
    } pixels[] = {{0, 0, 0x204060}, {8, 4, 0xff0000}, {23, 11, 0xff0000}, {24, 11, 0x204060},
                  {23, 12, 0x204060}, {63, 47, 0x204060}};
    for (const auto& pixel : pixels) {
        EXPECT_EQ(shown->at(pixel.x, pixel.y), pixel.rgb) << pixel.x << "," << pixel.y;
    }
}

TEST_F(RawWindowsTest, TwoWindowsWithoutSelectorsSitSideBySide) {
    const uint32_t first = openRawWindow();
    const uint32_t second = openRawWindow();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    TeskWindowInfo info{};
    ASSERT_TRUE(tesk_get_window_info(second, &info));
    EXPECT_EQ(info.x, 64);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, 32);
    paint(first, 0x0000ff, {0, 0, 0, 0}, 0);
    paint(second, 0x00ff00, {0, 0, 0, 0}, 0);
    const auto left = nextScanout(first, hdmi1);
    const auto right = nextScanout(second, hdmi2);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->at(10, 10), 0x0000ffu);
    EXPECT_EQ(right->at(10, 10), 0x00ff00u);
}

} // namespace
