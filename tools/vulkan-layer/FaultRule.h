#pragma once

#include "tools/vulkan-layer/FaultEntryPoint.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>

namespace TeskVulkanLayer {

// One "fail=" directive: which calls of an entry point answer which result;
// or one "stall=" directive: which submissions the queue holds back, and
// for how long.
struct FaultRule {
    enum class Schedule {
        OnlyNth,  // "@N": the Nth call
        EveryNth, // "@everyN": calls N, 2N, 3N, ...
        FromNth,  // "@N+": the Nth call and every one after it
    };

    FaultEntryPoint entryPoint = FaultEntryPoint::CreateDevice;
    Schedule schedule = Schedule::OnlyNth;
    uint64_t n = 1;
    VkResult result = VK_SUCCESS;
    // Above 0: a stall of that many milliseconds instead of a result.
    uint32_t stallMs = 0;

    // `call` counts from 1.
    bool matches(uint64_t call) const;
    bool operator==(const FaultRule&) const = default;
};

} // namespace TeskVulkanLayer
