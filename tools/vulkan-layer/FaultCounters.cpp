#include "tools/vulkan-layer/FaultCounters.h"

namespace TeskVulkanLayer {

FaultCounters::FaultCounters(std::vector<FaultRule> rules)
    : rules_(std::move(rules)) {}

std::optional<VkResult> FaultCounters::count(FaultEntryPoint entryPoint) {
    const uint64_t call = calls_[static_cast<std::size_t>(entryPoint)].fetch_add(1) + 1;
    for (const auto& rule : rules_) {
        if (rule.entryPoint == entryPoint && rule.matches(call))
            return rule.result;
    }
    return std::nullopt;
}

} // namespace TeskVulkanLayer
