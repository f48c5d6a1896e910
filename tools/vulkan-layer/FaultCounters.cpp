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

std::optional<VkResult> FaultCounters::count(FaultEntryPoint entryPoint) {
    const auto index = static_cast<std::size_t>(entryPoint);
    processTotals()[index].fetch_add(1);
    const uint64_t call = calls_[index].fetch_add(1) + 1;
    for (const auto& rule : rules_) {
        if (rule.entryPoint == entryPoint && rule.matches(call))
            return rule.result;
    }
    // No result, yet with a defined value inside: optimised callers work
    // with the value before they test for it and drop what they made, which
    // memory checkers report as a use of uninitialised memory.
    std::optional<VkResult> none(VK_SUCCESS);
    none.reset();
    return none;
}

uint64_t FaultCounters::processCalls(FaultEntryPoint entryPoint) {
    return processTotals()[static_cast<std::size_t>(entryPoint)].load();
}

} // namespace TeskVulkanLayer
