/*
 * Ranks display modes and connectors for sorting, and turns a wait in seconds into a poll timeout.
 * Both comparisons return false for two equal entries, as std::sort requires, and try one
 * criterion after another, moving on only at a tie.
 */
#include "platform/raw/RawDisplayOrder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Tesk {

namespace {

constexpr std::int64_t refreshToleranceMilliHz = 999;

bool matchesPreferred(const VkDisplayModePropertiesKHR& mode,
                      const std::optional<PreferredDrmMode>& preferred) {
    if (!preferred) {
        return false;
    }
    const VkDisplayModeParametersKHR& parameters = mode.parameters;
    // Vulkan gives the refresh in mHz, the preferred mode in whole Hz, and the signed type lets
    // the difference go negative. 59940 against 60 Hz gives -60 and matches; 61000 gives 1000 and
    // does not.
    const std::int64_t difference = static_cast<std::int64_t>(parameters.refreshRate) -
                                    static_cast<std::int64_t>(preferred->refreshHz) * 1000;
    return parameters.visibleRegion.width == preferred->width &&
           parameters.visibleRegion.height == preferred->height &&
           std::llabs(difference) <= refreshToleranceMilliHz;
}

std::uint64_t modeArea(const VkDisplayModePropertiesKHR& mode) {
    return static_cast<std::uint64_t>(mode.parameters.visibleRegion.width) *
           mode.parameters.visibleRegion.height;
}

} // namespace

bool displayModeBefore(const VkDisplayModePropertiesKHR& a, const VkDisplayModePropertiesKHR& b,
                       const std::optional<PreferredDrmMode>& preferred) {
    const bool aMatches = matchesPreferred(a, preferred);
    if (aMatches != matchesPreferred(b, preferred)) {
        return aMatches;
    }
    if (modeArea(a) != modeArea(b)) {
        return modeArea(a) > modeArea(b);
    }
    return a.parameters.refreshRate > b.parameters.refreshRate;
}

bool connectorBefore(const Connector& a, const Connector& b) {
    if (a.internal != b.internal) {
        return a.internal;
    }
    return a.metadata.id < b.metadata.id;
}

int pollTimeoutMs(std::optional<double> seconds) {
    if (!seconds) {
        return -1;
    }
    // NaN and negative waits end at once.
    const double milliseconds = std::ceil(std::max(0.0, *seconds) * 1000.0);
    // Compared before the cast, since converting a double beyond the range of int is undefined. A
    // wait of 0.0001 s is 0.1 ms and was rounded up to 1, so it does not turn into a poll that
    // returns at once.
    return milliseconds >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(milliseconds);
}

} // namespace Tesk
