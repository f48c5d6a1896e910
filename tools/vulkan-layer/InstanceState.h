#pragma once

#include "tools/vulkan-layer/DisplayDirectory.h"
#include "tools/vulkan-layer/DisplaySurface.h"
#include "tools/vulkan-layer/EmulatedExtensions.h"
#include "tools/vulkan-layer/FaultConfig.h"
#include "tools/vulkan-layer/FaultCounters.h"
#include "tools/vulkan-layer/HandleMap.h"
#include "tools/vulkan-layer/HiddenFeatures.h"
#include "tools/vulkan-layer/InstanceDispatch.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace TeskVulkanLayer {

// What the layer keeps per VkInstance: the next layer's entry points, the
// settings read from TESK_VULKAN_FAULTS when the instance was created, the
// fault rules as the variable says now, and what it learnt about the
// physical devices.
class InstanceState {
public:
    InstanceState(VkInstance instance, const InstanceDispatch& next, const FaultConfig& config,
                  std::string faultsText);

    VkInstance handle() const { return instance_; }
    const InstanceDispatch& next() const { return next_; }
    // The counters of the calls of the instance and its devices, counting
    // anew from 1 once the variable has changed (a malformed value keeps
    // the last rules).
    std::shared_ptr<FaultCounters> faults();
    const HiddenFeatures& hiddenFeatures() const { return hiddenFeatures_; }
    bool hidesExtension(std::string_view name) const;
    const std::set<VkFormat>& hiddenSurfaceFormats() const { return config_.hiddenSurfaceFormats; }
    // The physical devices in the order the instance lists them.
    void rememberDeviceOrder(std::span<const VkPhysicalDevice> devices);
    // The UUID this layer reports for the device instead of the driver's.
    std::optional<std::array<uint8_t, 16>> uuidOverride(VkPhysicalDevice device) const;
    // The device UUID as the application sees it.
    std::array<uint8_t, 16> deviceUuid(VkPhysicalDevice device) const;

    DisplayDirectory& displays() { return displays_; }
    HandleMap<VkSurfaceKHR, DisplaySurface>& displaySurfaces() { return displaySurfaces_; }
    uint32_t displayPlanes() const { return config_.displayPlanes; }
    AcquisitionRule displayAcquisition() const { return config_.displayAcquisition; }

    // The device extensions below this layer.
    VkResult extensionsBelow(VkPhysicalDevice device,
                             std::vector<VkExtensionProperties>& out) const;
    // What this layer adds for the device (asked below once, then cached).
    EmulatedExtensions emulatedExtensions(VkPhysicalDevice device);
    // VK_ERROR_EXTENSION_NOT_PRESENT or VK_ERROR_FEATURE_NOT_PRESENT when a
    // device would enable something hidden; empty otherwise.
    std::optional<VkResult> refusal(const VkDeviceCreateInfo& info) const;

private:
    VkInstance instance_;
    InstanceDispatch next_;
    std::shared_ptr<FaultCounters> faults_;
    std::string faultsText_;
    HiddenFeatures hiddenFeatures_;
    std::set<std::string, std::less<>> hiddenExtensions_;
    FaultConfig config_;
    mutable std::mutex mutex_;
    std::unordered_map<VkPhysicalDevice, EmulatedExtensions> emulated_;
    std::unordered_map<VkPhysicalDevice, uint32_t> deviceIndex_;
    DisplayDirectory displays_;
    HandleMap<VkSurfaceKHR, DisplaySurface> displaySurfaces_;
};

} // namespace TeskVulkanLayer
