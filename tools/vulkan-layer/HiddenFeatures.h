#pragma once

#include <set>
#include <string>
#include <string_view>

namespace TeskVulkanLayer {

// Device features a test can hide ("hide-feature="). A hidden feature reads
// VK_FALSE in every feature structure that holds it, and a device created
// asking for it fails.
class HiddenFeatures {
public:
    HiddenFeatures() = default;
    explicit HiddenFeatures(const std::set<std::string, std::less<>>& names);

    static bool isKnown(std::string_view name);

    // Clears the hidden features in a vkGetPhysicalDeviceFeatures2 output
    // chain (starting at the structure itself).
    void clear(void* chain) const;
    // The first hidden feature a device create-info chain enables, or empty.
    std::string requested(const void* chain) const;

private:
    std::set<std::string, std::less<>> names_;
};

} // namespace TeskVulkanLayer
