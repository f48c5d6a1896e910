/*
 * Decides whether a call's number falls on a rule's schedule.
 */
#include "tools/vulkan-layer/FaultRule.h"

namespace TeskVulkanLayer {

bool FaultRule::matches(uint64_t call) const {
    switch (schedule) {
    case Schedule::OnlyNth:
        return call == n;
    case Schedule::EveryNth:
        // n must not be 0; with n 3, calls 3, 6 and 9 match.
        return call % n == 0;
    case Schedule::FromNth:
        return call >= n;
    }
    return false;
}

} // namespace TeskVulkanLayer
