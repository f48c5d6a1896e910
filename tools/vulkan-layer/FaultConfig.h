#pragma once

#include "tools/vulkan-layer/FaultRule.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace TeskVulkanLayer {

// A malformed TESK_VULKAN_FAULTS; what() says which part and why.
class FaultConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What TESK_VULKAN_FAULTS asks of the layer (grammar in README.md).
struct FaultConfig {
    std::vector<FaultRule> rules;
    std::set<std::string, std::less<>> hiddenFeatures;
    std::set<std::string, std::less<>> hiddenExtensions;
    std::optional<std::array<uint8_t, 16>> deviceUuid;

    // Throws FaultConfigError. Empty text means no faults.
    static FaultConfig parse(std::string_view text);
};

} // namespace TeskVulkanLayer
