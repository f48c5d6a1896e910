/*
 * Checks the arithmetic behind raw outputs without a session or a device: where a rectangle goes
 * in the layout, which connector a request gets, when the next frame is due and how an output is
 * printed. Placement and reservation are run from tables of cases and share the error texts below,
 * because a reservation reports the layout's refusals unchanged. Connectors and outputs are built
 * by small helpers with made-up GPU handles. The schedule tests instead call one object in
 * sequence, so each of their steps depends on the frames presented before it.
 */
#include "platform/raw/PresentationSchedule.h"
#include "platform/raw/RawLayout.h"
#include "platform/raw/RawOutputLine.h"
#include "platform/raw/RawReservation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Tesk::LayoutRect;

constexpr const char* exceeds = "Raw output layout exceeds int32 coordinates";
constexpr const char* outside = "Raw output position is outside the supported coordinate range";
constexpr const char* overlap = "Raw output rectangles overlap";
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

// One call of placeInLayout with its expected result. A position of nullopt asks for automatic
// placement; a placed of nullopt means refusal, and error then holds the reason. On success error
// must be empty.
struct PlaceCase {
    const char* what;
    std::vector<LayoutRect> others;
    std::optional<Point> position;
    std::int32_t width, height;
    std::optional<LayoutRect> placed;
    const char* error;
};

// EXPECT_EQ looks for an operator beside the type, not in this unnamed namespace, so the tests
// call it inside EXPECT_TRUE.
bool operator==(const LayoutRect& a, const LayoutRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(RawLayoutTest, OutputsArePlacedBesideTheOthersOrWhereAsked) {
    const LayoutRect hd{0, 0, 1920, 1080};
    // Without a position, x is the greatest right edge, but at least 0. In the second case the
    // edges are -500 + 400 = -100, 1920 and 200, so the output goes to 1920; in the third the edge
    // is -500 and the output goes to 0. Rectangles may touch but not share a pixel: x = 1920 is
    // accepted beside the HD output, while 1919 is refused, and so is y = -9 with height 10, which
    // reaches one row into it.
    const std::vector<PlaceCase> cases{
        {"first output at the origin", {}, std::nullopt, 800, 600, LayoutRect{0, 0, 800, 600}, ""},
        {"right of the rightmost edge", {{-500, 0, 400, 300}, hd, {100, 2000, 100, 100}},
         std::nullopt, 800, 600, LayoutRect{1920, 0, 800, 600}, ""},
        {"all edges left of zero", {{-900, 0, 400, 300}}, std::nullopt, 10, 10,
         LayoutRect{0, 0, 10, 10}, ""},
        {"rightmost edge beyond int32", {{int32Max, 0, 1, 1}}, std::nullopt, 10, 10,
         std::nullopt, exceeds},
        {"truncated toward zero", {}, Point(0.9f, -0.9f), 10, 10, LayoutRect{0, 0, 10, 10}, ""},
        {"negative place", {}, Point(-20.5f, -30.0f), 10, 10, LayoutRect{-20, -30, 10, 10}, ""},
        {"infinite x", {}, Point(infinity, 0.0f), 10, 10, std::nullopt, outside},
        {"y beyond int32", {}, Point(0.0f, 3e9f), 10, 10, std::nullopt, outside},
        {"far edge beyond int32", {}, Point(0.0f, 2147483000.0f), 10, 1000, std::nullopt,
         exceeds},
        {"zero width", {}, Point(0.0f, 0.0f), 0, 10, std::nullopt, exceeds},
        {"touching the right edge", {hd}, Point(1920.0f, 0.0f), 10, 10,
         LayoutRect{1920, 0, 10, 10}, ""},
        {"touching the bottom edge", {hd}, Point(0.0f, 1080.0f), 10, 10,
         LayoutRect{0, 1080, 10, 10}, ""},
        {"one pixel into it", {hd}, Point(1919.0f, 0.0f), 10, 10, std::nullopt, overlap},
        {"one pixel into it from above", {hd}, Point(5.0f, -9.0f), 10, 10, std::nullopt,
         overlap},
    };
    for (const PlaceCase& c : cases) {
        std::string error;
        const auto placed = Tesk::placeInLayout(c.others, c.position, c.width, c.height, error);
        EXPECT_EQ(placed.has_value(), c.placed.has_value()) << c.what;
        // A mismatch was already reported above; the guard keeps an empty optional from being
        // read.
        if (placed && c.placed) {
            EXPECT_TRUE(*placed == *c.placed) << c.what << ": " << placed->x << "," << placed->y;
        }
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(RawLayoutTest, AMoveIsRefusedOntoAnotherOutputOrOutOfRange) {
    const std::vector<LayoutRect> others{{0, 0, 100, 100}};
    // The moved output is not among the others, so it can't collide with its own old place.
    const LayoutRect moved{100, 0, 50, 50};
    EXPECT_FALSE(Tesk::moveInLayout(others, moved, Point(60.0f, 60.0f)));
    EXPECT_FALSE(Tesk::moveInLayout(others, moved, Point(-infinity, 0.0f)));
    // As a float 2147483600 rounds to 2147483648, one past the largest int32, so the position
    // itself is out of range.
    EXPECT_FALSE(Tesk::moveInLayout(others, moved, Point(2147483600.0f, 0.0f)));
    // The top edge at 100 meets the other output's bottom edge at 0 + 100, which is contact and
    // not overlap.
    const auto below = Tesk::moveInLayout(others, moved, Point(0.0f, 100.0f));
    ASSERT_TRUE(below);
    EXPECT_TRUE(*below == (LayoutRect{0, 100, 50, 50}));
}

// The GPU is a small integer cast to a handle. It serves as an identity to compare and must not be
// passed to Vulkan.
Tesk::Connector scanned(const std::string& id, std::uintptr_t gpu, std::int32_t width = 100) {
    Tesk::Connector found;
    found.metadata.id.assign(id);
    found.metadata.name.assign(id);
    found.metadata.width = width;
    found.metadata.height = 100;
    found.gpu = reinterpret_cast<VkPhysicalDevice>(gpu);
    return found;
}

Tesk::OutputMetadata output(const char* id, std::int32_t x) {
    Tesk::OutputMetadata metadata;
    metadata.id = id;
    metadata.x = x;
    metadata.width = 100;
    metadata.height = 100;
    return metadata;
}

// A request and its expected outcome. A preferredGpu of 0 becomes a null handle, meaning no
// preference, and a null chosen means that the request is refused.
struct ReservationCase {
    const char* what;
    std::vector<Tesk::OutputMetadata> existing;
    std::uintptr_t preferredGpu;
    const char* selector;
    std::optional<Point> position;
    const char* chosen;
    const char* error;
};

// Each case breaks one rule and passes the ones checked before it, so the
// error named is the first that applies.
TEST(RawReservationTest, TheFirstRuleARequestBreaksNamesTheError) {
    // Three connectors are on GPU 1 and one is on GPU 2. The width of 0 gives a3 an empty mode,
    // which is refused when it comes to placing it.
    const std::vector<Tesk::Connector> scan{scanned("a1", 1), scanned("b1", 2),
                                            scanned("a2", 1), scanned("a3", 1, 0)};
    // With a1 taken and GPU 1 preferred, the search passes over a1 as reserved and b1 as another
    // GPU's and takes a2. A selector outweighs the preference, so b1 can be had by name. In the
    // last case a1 covers 0 to 100 on both axes, and a2 at (99, 99) shares one pixel with it.
    const std::vector<ReservationCase> cases{
        {"first free connector of any GPU", {}, 0, "", std::nullopt, "a1", ""},
        {"first free of the preferred GPU", {output("a1", 0)}, 1, "", std::nullopt, "a2", ""},
        {"unknown selector", {}, 1, "zz", std::nullopt, nullptr,
         "Requested raw output is unavailable"},
        {"nothing free", {output("a1", 0), output("a2", 100), output("a3", 200)}, 1, "",
         std::nullopt, nullptr, "Requested raw output is unavailable"},
        {"another GPU's, by its selector", {output("a1", 0)}, 1, "b1", std::nullopt, "b1", ""},
        {"reserved, even at a bad place", {output("a1", 0)}, 1, "a1", Point(infinity, 0.0f),
         nullptr, "Raw output is already reserved"},
        {"bad place, even when overlapping", {output("a1", 0)}, 1, "a2", Point(infinity, 0.0f),
         nullptr, outside},
        {"empty mode", {}, 1, "a3", std::nullopt, nullptr, exceeds},
        {"overlap", {output("a1", 0)}, 1, "a2", Point(99.0f, 99.0f), nullptr, overlap},
    };
    for (const ReservationCase& c : cases) {
        std::string error;
        const auto reservation = Tesk::chooseReservation(
            scan, c.existing, reinterpret_cast<VkPhysicalDevice>(c.preferredGpu), c.selector,
            c.position, error);
        EXPECT_EQ(error, c.error) << c.what;
        // This has to stop the test: a reservation where none was expected would go on to compare
        // its id with a null pointer.
        ASSERT_EQ(reservation.has_value(), c.chosen != nullptr) << c.what;
        if (reservation) {
            EXPECT_EQ(reservation->connector->metadata.id, c.chosen) << c.what;
        }
    }
}

TEST(RawReservationTest, TwoOutputsWithoutSelectorsSitSideBySide) {
    const std::vector<Tesk::Connector> scan{scanned("a1", 1, 640), scanned("a2", 1)};
    std::string error;
    const auto first = Tesk::chooseReservation(scan, {}, VK_NULL_HANDLE, "", std::nullopt, error);
    ASSERT_TRUE(first);
    // The first reservation is turned into an existing output by hand. Its x and its width of 640
    // set where the second goes: 0 + 640 = 640.
    Tesk::OutputMetadata reserved = first->connector->metadata;
    reserved.x = first->place.x;
    const auto second = Tesk::chooseReservation(scan, {reserved}, scan[0].gpu, "", std::nullopt,
                                                error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(second->connector->metadata.id, "a2");
    EXPECT_EQ(second->place.x, 640);
    EXPECT_EQ(second->place.y, 0);
}

TEST(PresentationScheduleTest, FramesFollowThePeriodAndSkipMissedOnesKeepingThePhase) {
    // Times are in milliseconds and the refresh in millihertz, so 60000 gives a period of 1e6 /
    // 60000, about 16.667 ms.
    const double period = 1e6 / 60000.0;
    Tesk::PresentationSchedule schedule;
    EXPECT_TRUE(schedule.due(0.0)) << "due at once before the first frame";
    schedule.presented(1000.0, 60000);
    // A frame counts as due a millionth of a millisecond early, which absorbs rounding in the
    // caller's clock; two millionths are too early.
    EXPECT_FALSE(schedule.due(1000.0 + period - 2e-6));
    EXPECT_TRUE(schedule.due(1000.0 + period - 1e-6));
    // Presented late within the period: the next one keeps the phase.
    schedule.presented(1000.0 + period + 5.0, 60000);
    // The frame was presented at about 1021.67, 5 ms late. The next is due at 1033.33, counted
    // from the first frame, and not at 1038.33.
    EXPECT_FALSE(schedule.due(1000.0 + 2 * period - 1e-3));
    EXPECT_TRUE(schedule.due(1000.0 + 2 * period));
    // Three periods missed: they are skipped, not made up.
    schedule.presented(1000.0 + 5 * period + 1.0, 60000);
    // Presented at about 1084.33, just after the fifth period, the schedule moves on to the sixth
    // at 1100. The frames missed in between do not make it due at once.
    EXPECT_FALSE(schedule.due(1000.0 + 6 * period - 1e-3));
    EXPECT_TRUE(schedule.due(1000.0 + 6 * period));
}

TEST(PresentationScheduleTest, ARefreshOfZeroCountsAsOneMillihertz) {
    Tesk::PresentationSchedule schedule;
    // One millihertz makes the period 1e6 / 1 = 1,000,000 ms, so a display that reports no refresh
    // causes no division by zero.
    schedule.presented(0.0, 0);
    EXPECT_FALSE(schedule.due(999999.0));
    EXPECT_TRUE(schedule.due(1e6));
}

TEST(RawOutputLineTest, TheRefreshIsGivenInHertz) {
    // The value is divided by 1000 and printed without trailing zeros: 60000 gives 60, 59940 gives
    // 59.94 and 143856 keeps all three decimals.
    const struct {
        std::int32_t refresh;
        const char* line;
    } cases[] = {{60000, "[raw-output] HDMI-A-1 1920x1080 @ 60 Hz"},
                 {59940, "[raw-output] HDMI-A-1 1920x1080 @ 59.94 Hz"},
                 {143856, "[raw-output] HDMI-A-1 1920x1080 @ 143.856 Hz"}};
    for (const auto& c : cases) {
        Tesk::OutputMetadata metadata;
        metadata.name = "HDMI-A-1";
        metadata.width = 1920;
        metadata.height = 1080;
        metadata.refreshMilliHz = c.refresh;
        EXPECT_EQ(Tesk::rawOutputLine(metadata), c.line);
    }
}

} // namespace
