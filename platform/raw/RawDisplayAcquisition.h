#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Tesk {

// The driver's hold on one display, made through a duplicate of the
// session's DRM descriptor (a duplicate shares DRM master), never the
// session's own: drivers that take one acquisition per GPU keep the
// descriptor they were given and close it when any display of the card is
// released, while others leave it to the caller once the display is
// released.
class RawDisplayAcquisition {
public:
    struct EntryPoints {
        PFN_vkAcquireDrmDisplayEXT acquire = nullptr;
        PFN_vkReleaseDisplayEXT release = nullptr;
    };

    // Acquires `display` (connector `connectorId`) with a duplicate of
    // `sessionDescriptor`, which must hold DRM master and outlive the
    // acquisition; null with the reason when the duplicate cannot be made or
    // the driver refuses.
    static std::unique_ptr<RawDisplayAcquisition>
    acquire(const EntryPoints& entryPoints, VkPhysicalDevice gpu, int sessionDescriptor,
            VkDisplayKHR display, std::uint32_t connectorId, std::string& reason);
    // Releases the display, then closes the duplicate unless the driver did.
    ~RawDisplayAcquisition();
    RawDisplayAcquisition(const RawDisplayAcquisition&) = delete;
    RawDisplayAcquisition& operator=(const RawDisplayAcquisition&) = delete;

    VkDisplayKHR display() const { return display_; }

private:
    RawDisplayAcquisition(PFN_vkReleaseDisplayEXT release, VkPhysicalDevice gpu,
                          VkDisplayKHR display, std::uint32_t connectorId, int sessionDescriptor,
                          int duplicate);

    PFN_vkReleaseDisplayEXT release_;
    VkPhysicalDevice gpu_;
    VkDisplayKHR display_;
    std::uint32_t connectorId_;
    int sessionDescriptor_;
    int duplicate_;
};

} // namespace Tesk
