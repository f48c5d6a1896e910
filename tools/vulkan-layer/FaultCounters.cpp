#include "tools/vulkan-layer/FaultCounters.h"

namespace TeskVulkanLayer {
namespace {

std::array<std::atomic<uint64_t>, faultEntryPointCount>& processTotals() {
    static std::array<std::atomic<uint64_t>, faultEntryPointCount> totals{};
    return totals;
}

} // namespace

FaultCounters::FaultCounters(std::vector<FaultRule> rules)
    : rules_(std::move(rules)) {}

FaultCounters::Injection FaultCounters::countCall(FaultEntryPoint entryPoint) {
    const auto index = static_cast<std::size_t>(entryPoint);
    processTotals()[index].fetch_add(1);
    const uint64_t call = calls_[index].fetch_add(1) + 1;
    // No result, yet with a defined value inside: optimised callers work
    // with the value before they test for it and drop what they made, which
    // memory checkers report as a use of uninitialised memory.
    Injection injection{std::optional<VkResult>(VK_SUCCESS), 0};
    injection.result.reset();
    for (const auto& rule : rules_) {
        if (rule.entryPoint != entryPoint || !rule.matches(call))
            continue;
        if (rule.stallMs > 0)
            injection.stallMs = rule.stallMs;
        else
            injection.result = rule.result;
        break;
    }
    return injection;
}

std::optional<VkResult> FaultCounters::count(FaultEntryPoint entryPoint) {
    return countCall(entryPoint).result;
}

uint64_t FaultCounters::processCalls(FaultEntryPoint entryPoint) {
    return processTotals()[static_cast<std::size_t>(entryPoint)].load();
}

} // namespace TeskVulkanLayer
