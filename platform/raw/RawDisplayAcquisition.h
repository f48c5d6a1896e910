#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Tesk {

// The driver's hold on the displays of one card. Drivers take one
// acquisition per GPU and then drive every connector of the card through
// the descriptor they were given, which they keep and close when any display
// of the card is released. So the driver gets a duplicate of the session's
// DRM descriptor (a duplicate shares DRM master), never the session's own,
// and the duplicate is the driver's from a successful acquisition on.
class RawDisplayAcquisition {
public:
    struct EntryPoints {
        PFN_vkAcquireDrmDisplayEXT acquire = nullptr;
        PFN_vkReleaseDisplayEXT release = nullptr;
    };

    // Acquires the card through `display` (connector `connectorId`) with a
    // duplicate of `sessionDescriptor`, which must hold DRM master; null with
    // the reason when the duplicate cannot be made or the driver refuses.
    static std::unique_ptr<RawDisplayAcquisition> acquire(const EntryPoints& entryPoints,
                                                          VkPhysicalDevice gpu,
                                                          int sessionDescriptor,
                                                          VkDisplayKHR display,
                                                          std::uint32_t connectorId,
                                                          std::string& reason);
    // Releases the card; the driver may close the duplicate then.
    ~RawDisplayAcquisition();
    RawDisplayAcquisition(const RawDisplayAcquisition&) = delete;
    RawDisplayAcquisition& operator=(const RawDisplayAcquisition&) = delete;

private:
    RawDisplayAcquisition(PFN_vkReleaseDisplayEXT release, VkPhysicalDevice gpu,
                          VkDisplayKHR display, std::uint32_t connectorId);

    PFN_vkReleaseDisplayEXT release_;
    VkPhysicalDevice gpu_;
    VkDisplayKHR display_;
    std::uint32_t connectorId_;
};

} // namespace Tesk
