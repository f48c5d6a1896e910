#pragma once

#include "tools/vulkan-layer/AcquisitionRule.h"
#include "tools/vulkan-layer/CardDescription.h"

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace TeskVulkanLayer {

// The emulated displays of one instance: one per GPU, card and connector,
// handed out by vkGetDrmDisplayEXT and kept (with their mode handles) until
// the instance goes, so that every scan finds the same handles. With a
// scanout directory, each display's state file there follows its acquires,
// releases and frames (README.md).
class DisplayDirectory {
public:
    // A picture of the frame, written to the path given.
    using PictureWriter = std::function<void(const std::filesystem::path&)>;
    // Closes a descriptor the driver was given once its acquisition ends.
    using DescriptorCloser = std::function<void(int)>;

    explicit DisplayDirectory(std::filesystem::path scanoutDirectory = {},
                              AcquisitionRule rule = AcquisitionRule::PerDisplay,
                              DescriptorCloser closeDescriptor = {});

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
    // or one already acquired; under the per-GPU rule also while the GPU
    // holds an acquisition, whichever display it was made for. The per-GPU
    // rule keeps `descriptor` and closes it when the acquisition ends; the
    // per-display rule only notes it.
    VkResult acquire(VkPhysicalDevice device, const std::string& cardPath, VkDisplayKHR display,
                     int descriptor = -1);
    // VK_ERROR_INITIALIZATION_FAILED for a display of another GPU. Under the
    // per-GPU rule it ends the acquisition of the display's card, if any, and
    // closes its descriptor.
    VkResult release(VkPhysicalDevice device, VkDisplayKHR display);
    // Under the per-display rule, the descriptor the display was acquired
    // with: the caller's, to be kept open until the display is released and
    // closed by the caller after. -1 when none.
    int descriptorOf(VkDisplayKHR display) const;
    bool isAcquired(VkDisplayKHR display) const;
    bool owns(VkDisplayKHR display) const;
    // Shows a frame on `plane` of an acquired display: counts it, has
    // `writePicture` write it out when the display's picture is missing, and
    // updates the state file. False (and nothing shown) when the display is
    // not acquired.
    bool show(VkDisplayKHR display, uint32_t plane, const PictureWriter& writePicture);

    // The displays of the GPU handed out so far, in the order they were.
    std::vector<VkDisplayPropertiesKHR> properties(VkPhysicalDevice device) const;
    // The connector's Vulkan modes as last read; none for an unknown display.
    std::vector<VkDisplayModePropertiesKHR> modes(VkDisplayKHR display);
    std::optional<ModeView> mode(VkDisplayModeKHR mode) const;
    // The handle of the connector's Vulkan mode with these parameters, as a
    // mode made with vkCreateDisplayModeKHR; null when it lists none (a DRM
    // connector drives only the modes it lists).
    VkDisplayModeKHR modeWith(VkDisplayKHR display, const VkDisplayModeParametersKHR& parameters);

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
        int descriptor = -1;     // the caller's, while acquired per display
        uint32_t plane = 0;      // of the last frame shown
        uint64_t presents = 0;   // frames shown
        std::vector<Mode> modes; // every mode ever listed, for stable handles
    };

    // A per-GPU acquisition: the card it was made on and the descriptor
    // the driver keeps.
    struct Hold {
        VkPhysicalDevice device;
        std::string cardPath;
        int descriptor;
    };

    const std::filesystem::path scanoutDirectory_;
    const AcquisitionRule rule_;
    const DescriptorCloser closeDescriptor_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Display>> displays_;
    std::vector<Hold> holds_;

    Display* findLocked(VkDisplayKHR display) const;
    bool acquiredLocked(const Display& display) const;
    std::vector<Hold>::iterator holdOf(VkPhysicalDevice device);
    // Rewrites the state files of the card's displays.
    void writeCardState(VkPhysicalDevice device, const std::string& cardPath) const;
    // Where the display's files go: "<card file name>-<connector id>" and
    // `extension` in the scanout directory.
    std::filesystem::path scanoutFile(const Display& display, const char* extension) const;
    void writeState(const Display& display) const;
    static VkDisplayModeKHR modeHandle(Display& display, const VulkanModeDescription& mode);
};

} // namespace TeskVulkanLayer
