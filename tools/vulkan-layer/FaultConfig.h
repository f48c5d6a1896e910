#pragma once

#include "tools/vulkan-layer/AcquisitionRule.h"
#include "tools/vulkan-layer/FaultRule.h"

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>
#include <map>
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
    // Left out of every surface's format list.
    std::set<VkFormat> hiddenSurfaceFormats;
    std::optional<std::array<uint8_t, 16>> deviceUuid;
    // "device-uuid@<index>=": the UUID of the device at that place in the
    // enumeration, before `deviceUuid`.
    std::map<uint32_t, std::array<uint8_t, 16>> deviceUuidByIndex;
    uint32_t displayPlanes = 2;
    AcquisitionRule displayAcquisition = AcquisitionRule::PerDisplay;
    std::string scanoutDirectory; // empty: presented frames are not written
    // How long every vkCreateInstance waits before it goes on, as the loader
    // opening its drivers on a busy machine does.
    uint32_t instanceDelayMs = 0;

    // The UUID the layer reports for the device at `index`, if it replaces it.
    std::optional<std::array<uint8_t, 16>> uuidOfDevice(uint32_t index) const;

    // Throws FaultConfigError. Empty text means no faults.
    static FaultConfig parse(std::string_view text);
};

} // namespace TeskVulkanLayer
