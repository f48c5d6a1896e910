#pragma once

#include "tools/vulkan-layer/FaultRule.h"

#include <array>
#include <atomic>
#include <optional>
#include <vector>

namespace TeskVulkanLayer {

// Counts the calls of each entry point (for one instance) and says which
// result, if any, a call is to answer. Thread-safe.
class FaultCounters {
public:
    explicit FaultCounters(std::vector<FaultRule> rules);

    // What the first rule that matches a call asks of it: a result, or a
    // stall (milliseconds above 0), or nothing.
    struct Injection {
        std::optional<VkResult> result;
        uint32_t stallMs = 0;
    };

    // Counts one call; what the first rule that matches it asks.
    Injection countCall(FaultEntryPoint entryPoint);
    // Counts one call; the result of the first rule that matches it.
    std::optional<VkResult> count(FaultEntryPoint entryPoint);
    // The calls of the entry point counted so far by every instance of the
    // process, for tests that check what a step creates.
    static uint64_t processCalls(FaultEntryPoint entryPoint);

private:
    std::vector<FaultRule> rules_;
    std::array<std::atomic<uint64_t>, faultEntryPointCount> calls_{};
};

} // namespace TeskVulkanLayer
