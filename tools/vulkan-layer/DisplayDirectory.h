#pragma once

#include "tools/vulkan-layer/CardDescription.h"

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace TeskVulkanLayer {

// The emulated displays of one instance: one per GPU, card and connector,
// handed out by vkGetDrmDisplayEXT and kept (with their mode handles) until
// the instance goes, so that every scan finds the same handles.
class DisplayDirectory {
public:
    struct ModeView {
        VkDisplayKHR display = VK_NULL_HANDLE;
        VkPhysicalDevice device = VK_NULL_HANDLE;
        VkExtent2D extent{};
        uint32_t millihertz = 0;
    };

    // The display of `connectorId` on the card read from `cardPath`, for a
    // GPU whose device UUID is `deviceUuid`; null when the card has no such
    // connector or another GPU owns it. The card's current description
    // replaces what an earlier scan saw of the connector.
    VkDisplayKHR find(VkPhysicalDevice device, const std::array<uint8_t, 16>& deviceUuid,
                      const std::string& cardPath, const CardDescription& card,
                      uint32_t connectorId);

    // VK_ERROR_INITIALIZATION_FAILED for a display of another GPU or card,
    // or one already acquired.
    VkResult acquire(VkPhysicalDevice device, const std::string& cardPath, VkDisplayKHR display);
    // VK_ERROR_INITIALIZATION_FAILED for a display of another GPU.
    VkResult release(VkPhysicalDevice device, VkDisplayKHR display);
    bool isAcquired(VkDisplayKHR display) const;
    bool owns(VkDisplayKHR display) const;
    // "<card file name>-<connector id>": names the display's files in the
    // scanout directory.
    std::string scanoutName(VkDisplayKHR display) const;

    // The displays of the GPU handed out so far, in the order they were.
    std::vector<VkDisplayPropertiesKHR> properties(VkPhysicalDevice device) const;
    // The connector's Vulkan modes as last read; none for an unknown display.
    std::vector<VkDisplayModePropertiesKHR> modes(VkDisplayKHR display);
    std::optional<ModeView> mode(VkDisplayModeKHR mode) const;

private:
    struct Mode {
        VkDisplayModeKHR handle;
        VulkanModeDescription description;
    };
    struct Display {
        VkDisplayKHR handle;
        VkPhysicalDevice device;
        std::string cardPath;
        std::string name; // the displayName handed out; lives as long as the instance
        ConnectorDescription connector;
        bool acquired = false;
        std::vector<Mode> modes; // every mode ever listed, for stable handles
    };

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Display>> displays_;

    Display* findLocked(VkDisplayKHR display) const;
    static VkDisplayModeKHR modeHandle(Display& display, const VulkanModeDescription& mode);
};

} // namespace TeskVulkanLayer
