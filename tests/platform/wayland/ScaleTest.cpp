// Surface scale against the test compositor: the fractional-scale protocol,
// its checks, and the fallback from output sizes.
#include "WaylandFixture.h"
#include "WaylandLog.h"

#include "platform/wayland/SurfaceScale.h"

#include "fractional-scale-v1-client-protocol.h"

#include <cmath>

namespace TeskTest {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct ScaleCase {
    // The expected pair follows from this value: `buffer` is the scale rounded up to a whole
    // number, and `fractional` is the scale divided by `buffer`. For 1.5 that gives 2 and 0.75,
    // for 0.75 it gives 1 and 0.75, and for 3.0 it gives 3 and 1.0.
    double outputScale;
    int buffer;
    float fractional;
};

class FractionalScale : public WaylandFixture, public ::testing::WithParamInterface<ScaleCase> {
protected:
    FractionalScale() : WaylandFixture({.scale = GetParam().outputScale}) {}
};

TEST_P(FractionalScale, ThePreferredScaleIsSplitAndPassedOn) {
    auto bar = makeClient();
    std::vector<std::pair<int, float>> scales;
    // Installed before the surface is initialized, so that a scale reported during initialization
    // is recorded too.
    bar->on_scale = [&](int buffer, float fractional) { scales.emplace_back(buffer, fractional); };
    ASSERT_TRUE(bar->initialize_with_location("top", 0, 0, 0, 30, "top-left", "none", true, ""));
    // A first scale may come from the output sizes before the compositor's.
    ASSERT_TRUE(pumpUntil([&] {
        // Both halves of the newest report must match. 1.5 and 0.75 share the fraction 0.75, so
        // the fraction alone would not tell them apart.
        return !scales.empty() && scales.back().first == GetParam().buffer &&
               std::abs(scales.back().second - GetParam().fractional) < 0.001f;
    }));
    EXPECT_EQ(bar->buffer_scale(), GetParam().buffer);
    EXPECT_NEAR(bar->fractional_scale(), GetParam().fractional, 0.001);
    EXPECT_EQ(scales.back().first, GetParam().buffer);
    EXPECT_TRUE(bar->scale_detected());
    present(*bar);
    // The round trip makes the compositor handle the presented buffer before it is asked for the
    // window's buffer scale.
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("window namespace=top").integer("buffer_scale"), GetParam().buffer);
}

INSTANTIATE_TEST_SUITE_P(Scales, FractionalScale,
                         ::testing::Values(ScaleCase{1.5, 2, 0.75f}, ScaleCase{0.75, 1, 0.75f},
                                           ScaleCase{3.0, 3, 1.0f}),
                         [](const auto& info) {
                             // Test names may not contain a decimal point, hence the factor of
                             // 100: 0.75 becomes Scale75 and 1.5 becomes Scale150.
                             return "Scale" + std::to_string(static_cast<int>(info.param.outputScale * 100));
                         });

class ScaleChecks : public WaylandFixture {};

TEST_F(ScaleChecks, ImplausibleOrContradictedScalesAreIgnored) {
    auto bar = makeLayer("top", 0, 30);
    // The genuine scale has to be settled before the handler below starts counting, or its arrival
    // would be taken for a wrongly accepted one.
    ASSERT_TRUE(pumpUntil([&] { return bar->scale_detected(); }));
    ASSERT_EQ(bar->buffer_scale(), 1);
    int changes = 0;
    bar->on_scale = [&](int, float) { ++changes; };
    WaylandLog log;
    // The protocol counts in 120ths, so these stand for 0, 10 and roughly 35.8 million.
    for (const uint32_t n : {0u, 1200u, 0xFFFFFFFFu}) {
        // The handler is called directly, because the compositor itself would not send such
        // values. The client travels as the listener's data pointer, and the protocol object is
        // null.
        SurfaceScale::listener.preferred_scale(bar.get(), nullptr, n);
    }
    // 2.0 where the output's sizes say 1.0.
    SurfaceScale::listener.preferred_scale(bar.get(), nullptr, 240);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(bar->buffer_scale(), 1);
    EXPECT_FLOAT_EQ(bar->fractional_scale(), 1.0f);
    const std::string text = log.text();
    EXPECT_TRUE(contains(text, "[wayland] Comparing reported scale 2 with expected scale 1 (difference: 1)\n"
                               "[wayland] Reported scale seems incorrect, will use fallback\n"
                               "[wayland] Ignoring incorrect fractional scale, will use fallback detection\n"));
    // The same scale again changes nothing either.
    SurfaceScale::listener.preferred_scale(bar.get(), nullptr, 120);
    EXPECT_EQ(changes, 0);
}

TEST_F(ScaleChecks, AScaleChangeOfTheOutputReachesTheSurface) {
    auto bar = makeLayer("top", 0, 30);
    present(*bar);
    // Starts at a buffer scale no surface can have, so the wait below ends on a real report. The
    // old scale of 1 would not end it either.
    std::pair<int, float> last{0, 0.0f};
    bar->on_scale = [&](int buffer, float fractional) { last = {buffer, fractional}; };
    control().run("output set HEADLESS-1 scale 1.25");
    // 1.25 rounds up to a buffer scale of 2, which leaves 1.25 / 2 = 0.625 as the fraction.
    ASSERT_TRUE(pumpUntil([&] { return last.first == 2; }));
    EXPECT_NEAR(last.second, 0.625f, 0.001);
    EXPECT_TRUE(bar->awaiting_next_frame());
    EXPECT_EQ(bar->get_scale_status(), "Scale Status:\n"
                                       "  Current buffer_scale: 2\n"
                                       "  Current fractional_scale: 0.625000\n"
                                       "  Scale detected: yes\n"
                                       "  Scale detection complete: yes\n"
                                       "  Scale detection method: fallback\n");
}

class FallbackScale : public WaylandFixture {
protected:
    // The output is scaled by 1.5 but the fractional-scale global is withheld, so the sizes are
    // the remaining source for the fraction.
    FallbackScale() : WaylandFixture({.scale = 1.5, .without = "wp_fractional_scale_manager_v1"}) {}
};

TEST_F(FallbackScale, WithoutTheProtocolTheScaleComesFromTheOutputSizes) {
    ASSERT_TRUE(session_->connect());
    // The logical size arrives in events after connecting. The layer is made once it is known,
    // since its scale is checked straight after makeLayer with no further wait.
    ASSERT_TRUE(pumpUntil([&] { return session_->outputs().at(0).logical_width > 0; }));
    WaylandLog log;
    auto bar = makeLayer("top", 0, 30);
    EXPECT_TRUE(bar->scale_detected());
    EXPECT_EQ(bar->buffer_scale(), 2);
    // The logical width is a whole number, 1280 / 1.5 = 853.33 cut to 853, so the sizes give 1280
    // / 853 = 1.5006 and half of that is 0.7503. The tolerance has to allow for this rounding.
    EXPECT_NEAR(bar->fractional_scale(), 0.75f, 0.001);
    EXPECT_TRUE(contains(log.text(), "[wayland] Fallback scale detection: physical=1280x720, logical=853x480"));
}

} // namespace
} // namespace TeskTest
