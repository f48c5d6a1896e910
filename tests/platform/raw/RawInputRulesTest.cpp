/*
 * Checks the rules that turn raw device data into device ids, button numbers, pointer positions,
 * scroll samples and a compose locale. Each test holds a table of inputs with the results expected
 * from them and runs one function over its rows, so the tests share no state and can run in any
 * order. A new case is a new row, and most tables stream a label or the input so that a failure
 * names its row.
 */
#include "platform/raw/RawInputRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Tesk::OutputMetadata;
using Tesk::RawDeviceNaming;
using Tesk::RawScrollSource;
using Vorel::InputSample;

// The first flag chooses the form of the id. When it is true, the id starts with the first value
// present out of the ID path, the system path and the event name, and the last flag adds
// ":keyboard" or ":pointer". When it is false, the event name stands alone, even with the other
// values filled in.
TEST(RawInputRulesTest, DeviceIdsComeFromTheUdevDeviceWithTheirKindSuffix) {
    const struct {
        RawDeviceNaming naming;
        const char* id;
    } cases[] = {
        {{true, "pci-0000:00:14.0-usb-0:1:1.0", "/sys/devices/k", "event3", true},
         "pci-0000:00:14.0-usb-0:1:1.0:keyboard"},
        {{true, "pci-0000:00:14.0-usb-0:1:1.0", "/sys/devices/t", "event4", false},
         "pci-0000:00:14.0-usb-0:1:1.0:pointer"},
        {{true, std::nullopt, "/sys/devices/t", "event4", false}, "/sys/devices/t:pointer"},
        {{true, std::nullopt, "/sys/devices/k", "event3", true}, "/sys/devices/k:keyboard"},
        {{true, std::nullopt, std::nullopt, "event5", false}, "event5:pointer"},
        {{false, "ignored", "/sys/ignored", "event6", true}, "event6"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Tesk::rawDeviceId(entry.naming), entry.id);
    }
}

// Codes 272 to 276 give the code less 272, and all other codes in the table give 5. The rows for
// 271, 0 and the largest value guard the range check: a bare subtraction would wrap below 272.
TEST(RawInputRulesTest, ButtonCodesBecomeTheSixButtonNumbers) {
    const struct {
        std::uint32_t code;
        std::int32_t number;
    } cases[] = {{272, 0}, {273, 1}, {274, 2}, {275, 3}, {276, 4}, {277, 5},
                 {278, 5}, {271, 5}, {0, 5},   {0xffffffffu, 5}};
    for (const auto& entry : cases) {
        EXPECT_EQ(Tesk::rawButtonNumber(entry.code), entry.number) << entry.code;
    }
}

OutputMetadata rectangle(int x, int y, int width, int height) {
    OutputMetadata output;
    output.x = x;
    output.y = y;
    output.width = width;
    output.height = height;
    return output;
}

// Gives the float next below an edge. Right and bottom edges are exclusive, so a pointer pulled to
// them lands here, and because the test compares exactly, the expected value has to be this very
// float.
float below(float edge) {
    return std::nextafter(edge, -std::numeric_limits<float>::infinity());
}

// The nearest point is sought over all outputs, not per axis. From (2000, 1100) output A is about
// 82 away, 80 across and 20 down, while B is 76 straight up, so B wins and only y changes.
TEST(RawInputRulesTest, ThePointerIsPulledToTheNearestPointOfTheLayout) {
    const std::vector<OutputMetadata> sideBySide{rectangle(0, 0, 1920, 1080),
                                                 rectangle(1920, 0, 1280, 1024)};
    // Two outputs whose nearest points are both 5 away from (0, 0).
    const OutputMetadata below5 = rectangle(0, 5, 10, 10);
    const OutputMetadata right5 = rectangle(5, 0, 10, 10);
    // The first rectangle has no width but touches (0, 0). If it were measured it would win at
    // distance 0, so the expected (500, 500) shows that it is skipped before any distance is
    // compared.
    const std::vector<OutputMetadata> withEmpty{rectangle(0, 0, 0, 50), rectangle(500, 500, 10, 10)};
    const struct {
        const char* what;
        std::vector<OutputMetadata> outputs;
        Point from;
        Point to;
    } cases[] = {
        {"below both lands on the nearer B", sideBySide, {2000, 1100}, {2000, below(1024)}},
        {"inside stays", sideBySide, {1919.5f, 1079.5f}, {1919.5f, 1079.5f}},
        {"right edge is outside", sideBySide, {3200, 10}, {below(3200), 10}},
        {"far corner", sideBySide, {-50, -50}, {0, 0}},
        {"a tie goes to the earliest output", {below5, right5}, {0, 0}, {0, 5}},
        {"whichever is earliest", {right5, below5}, {0, 0}, {5, 0}},
        {"an output without area is skipped", withEmpty, {0, 0}, {500, 500}},
        {"no output leaves the pointer", {}, {-7, 12345}, {-7, 12345}},
        {"infinity is equally far from all: the first wins", sideBySide,
         {std::numeric_limits<float>::infinity(), 0}, {below(1920), 0}},
    };
    for (const auto& entry : cases) {
        const Point clamped = Tesk::clampToLayout(entry.from, entry.outputs);
        EXPECT_EQ(clamped.x, entry.to.x) << entry.what;
        EXPECT_EQ(clamped.y, entry.to.y) << entry.what;
    }
}

// Wheel values are divided by 120 and given in steps, so 30 becomes 0.25; finger and continuous
// values pass unchanged as pixels. For those two a value of 0 ends its axis, with bit 1 for
// horizontal and bit 2 for vertical, while an absent value says nothing about its axis.
TEST(RawInputRulesTest, ScrollEventsGiveScrollAndAxisStopSamples) {
    InputSample base;
    base.position = Point(3, 4);
    const struct {
        const char* what;
        RawScrollSource source;
        std::optional<double> horizontal, vertical;
        std::vector<int32_t> kinds;
        Point delta;
        const char* unit;
        const char* axisSource;
        uint32_t stopped;
    } cases[] = {
        {"a wheel notch is one step", RawScrollSource::Wheel, std::nullopt, 120.0, {5}, {0, 1}, "step", "wheel", 0},
        {"a high-resolution step", RawScrollSource::Wheel, 30.0, std::nullopt, {5}, {0.25f, 0}, "step", "wheel", 0},
        {"a wheel at 0 never stops", RawScrollSource::Wheel, 0.0, 0.0, {}, {0, 0}, "step", "wheel", 0},
        {"a finger moves", RawScrollSource::Finger, 2.5, -4.0, {5}, {2.5f, -4}, "pixel", "finger", 0},
        {"a finger ends both axes", RawScrollSource::Finger, 0.0, 0.0, {6}, {0, 0}, "pixel", "finger", 3},
        {"a finger ends horizontally", RawScrollSource::Finger, 0.0, std::nullopt, {6}, {0, 0}, "pixel", "finger", 1},
        {"a continuous scroll moves and ends", RawScrollSource::Continuous, 0.0, 7.0, {5, 6}, {0, 7}, "pixel", "continuous", 1},
        {"a continuous scroll ends vertically", RawScrollSource::Continuous, std::nullopt, 0.0, {6}, {0, 0}, "pixel", "continuous", 2},
    };
    for (const auto& entry : cases) {
        const std::vector<InputSample> samples =
            Tesk::rawScrollSamples(base, entry.source, entry.horizontal, entry.vertical);
        // A differing count has to end the test here, since the loop indexes the expected kinds by
        // sample.
        ASSERT_EQ(samples.size(), entry.kinds.size()) << entry.what;
        for (std::size_t index = 0; index < samples.size(); ++index) {
            const InputSample& sample = samples[index];
            EXPECT_EQ(sample.kind, entry.kinds[index]) << entry.what;
            // Both samples of a scroll that moves and ends are held to the same delta, so in that
            // row the stop sample carries (0, 7) as well.
            EXPECT_EQ(sample.delta.x, entry.delta.x) << entry.what;
            EXPECT_EQ(sample.delta.y, entry.delta.y) << entry.what;
            EXPECT_EQ(sample.deltaUnit, entry.unit) << entry.what;
            EXPECT_EQ(sample.axisSource, entry.axisSource) << entry.what;
            EXPECT_EQ(sample.axes, sample.kind == InputSample::AxisStop ? entry.stopped : 0u) << entry.what;
            EXPECT_EQ(sample.position.x, 3.0f) << entry.what;
        }
    }
}

// Null and empty both count as unset, so an empty first value does not hide the ones after it, and
// "C" is the answer once all three are unset.
TEST(RawInputRulesTest, TheComposeLocaleIsTheFirstSetCategory) {
    const struct {
        const char *all, *ctype, *lang, *locale;
    } cases[] = {
        {"", "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8"},
        {"en_US.UTF-8", "de_DE.UTF-8", nullptr, "en_US.UTF-8"},
        {nullptr, nullptr, "fr_FR.UTF-8", "fr_FR.UTF-8"},
        {"", "", "", "C"},
        {nullptr, nullptr, nullptr, "C"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Tesk::composeLocale(entry.all, entry.ctype, entry.lang), entry.locale);
    }
}

} // namespace
