/*
 * Checks the two comparators that put display modes and connectors in order, and the conversion of
 * a wait in seconds to a poll timeout. The ordering tests build values with only the fields that
 * matter, sort them with the comparator and look at the result. The timeout test calls its
 * function directly over a table of inputs.
 */
#include "platform/raw/RawDisplayOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using Tesk::PreferredDrmMode;

// The refresh rate is in millihertz, as Vulkan gives it; the display mode handle stays null
// because the checks below read only the parameters.
VkDisplayModePropertiesKHR mode(uint32_t width, uint32_t height, uint32_t refreshMilliHz) {
    VkDisplayModePropertiesKHR properties{};
    properties.parameters.visibleRegion = {width, height};
    properties.parameters.refreshRate = refreshMilliHz;
    return properties;
}

struct ModeCase {
    const char* what;
    std::optional<PreferredDrmMode> preferred;
    std::vector<VkDisplayModePropertiesKHR> modes;
    VkDisplayModePropertiesKHR chosen;
};

TEST(RawDisplayOrderTest, TheFirstModeIsThePreferredOneElseTheLargestThenTheFastest) {
    // The preferred rate is in whole hertz, so a mode matches when it is less than 1000 mHz from
    // 60 * 1000: 59001 is 999 away and matches, 59000 is 1000 away and does not. When no mode
    // matches, area decides and then refresh, which is why 61000 wins its case. 1920x1080 and
    // 1080x1920 have equal areas, so there 144000 wins.
    const PreferredDrmMode fullHd{1920, 1080, 60};
    const std::vector<ModeCase> cases{
        {"preferred over larger", fullHd,
         {mode(2560, 1440, 60000), mode(1920, 1080, 59001), mode(1920, 1080, 75000)},
         mode(1920, 1080, 59001)},
        {"999 mHz above still matches", fullHd,
         {mode(3840, 2160, 30000), mode(1920, 1080, 60999)}, mode(1920, 1080, 60999)},
        {"1000 mHz off does not", fullHd,
         {mode(1920, 1080, 59000), mode(1920, 1080, 61000), mode(1280, 720, 60000)},
         mode(1920, 1080, 61000)},
        {"same size, other refresh: the faster among matches", fullHd,
         {mode(1920, 1080, 59940), mode(1920, 1080, 60000)}, mode(1920, 1080, 60000)},
        {"no preferred: largest area", std::nullopt,
         {mode(1280, 1024, 75000), mode(1920, 1080, 60000), mode(1600, 1200, 60000)},
         mode(1920, 1080, 60000)},
        {"no preferred, equal areas: highest refresh", std::nullopt,
         {mode(1920, 1080, 60000), mode(1080, 1920, 144000), mode(1920, 1080, 120000)},
         mode(1080, 1920, 144000)},
        {"areas beyond 32 bits", std::nullopt,
         {mode(70000, 70000, 1000), mode(65536, 65536, 2000)}, mode(70000, 70000, 1000)},
    };
    for (const ModeCase& entry : cases) {
        // Each mode gets a turn at the front. std::sort is not stable, so the winner has to come
        // from the comparator and not from the starting order.
        for (int rotation = 0; rotation < static_cast<int>(entry.modes.size()); ++rotation) {
            std::vector<VkDisplayModePropertiesKHR> modes = entry.modes;
            std::rotate(modes.begin(), modes.begin() + rotation, modes.end());
            std::sort(modes.begin(), modes.end(), [&](const auto& a, const auto& b) {
                return Tesk::displayModeBefore(a, b, entry.preferred);
            });
            const VkDisplayModeParametersKHR& first = modes.front().parameters;
            EXPECT_EQ(first.visibleRegion.width, entry.chosen.parameters.visibleRegion.width)
                << entry.what;
            EXPECT_EQ(first.visibleRegion.height, entry.chosen.parameters.visibleRegion.height)
                << entry.what;
            EXPECT_EQ(first.refreshRate, entry.chosen.parameters.refreshRate) << entry.what;
        }
    }
}

Tesk::Connector connector(const std::string& id, bool internal) {
    Tesk::Connector entry;
    entry.metadata.id = id;
    entry.internal = internal;
    return entry;
}

// Ids compare as plain bytes, not as numbers: HDMI-A-10 precedes HDMI-A-2 because '1' is below
// '2', and drm:ff:DP-1 comes last because the card part is compared before the connector name.
TEST(RawDisplayOrderTest, InternalPanelsComeFirstThenIdsByteByByte) {
    std::vector<Tesk::Connector> connectors{
        connector("drm:00:HDMI-A-2", false), connector("drm:ff:eDP-1", true),
        connector("drm:00:HDMI-A-10", false), connector("drm:ff:DP-1", false),
        connector("drm:00:LVDS-1", true)};
    std::sort(connectors.begin(), connectors.end(), Tesk::connectorBefore);
    std::vector<std::string> ids;
    for (const Tesk::Connector& entry : connectors) {
        ids.push_back(entry.metadata.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"drm:00:LVDS-1", "drm:ff:eDP-1", "drm:00:HDMI-A-10",
                                             "drm:00:HDMI-A-2", "drm:ff:DP-1"}));
}

// No value becomes -1, which makes poll wait without limit, while negative and NaN waits become 0
// and return at once. Rounding goes up, so 0.0011 s, or 1.1 ms, gives 2, and the tiniest positive
// wait gives 1 instead of a busy loop of zero waits. Anything past INT_MAX milliseconds is held at
// INT_MAX.
TEST(RawDisplayOrderTest, WaitTimeoutsRoundUpToWholeMillisecondsWithinPollsRange) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<double> seconds;
        int milliseconds;
    } cases[] = {
        {std::nullopt, -1},  {0.0, 0},         {-3.0, 0},           {std::nan(""), 0},
        {0.0000001, 1},      {0.001, 1},       {0.0011, 2},         {0.25, 250},
        {2147483.647, INT_MAX}, {1e12, INT_MAX}, {infinity, INT_MAX},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Tesk::pollTimeoutMs(entry.seconds), entry.milliseconds)
            << (entry.seconds ? *entry.seconds : -1.0);
    }
}

} // namespace
