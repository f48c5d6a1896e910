#pragma once

#include "platform/raw/RawDisplayAcquisition.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Tesk {

// A DRM card whose connectors the session serves: its GPU, its primary node
// opened read-write by the session (which holds DRM master on it while it
// holds the VT), and the driver's one acquisition of its displays. The
// session's descriptor stays its own: the driver only ever gets duplicates.
class RawCard {
public:
    // Opens the card's primary node; null with the reason.
    static std::unique_ptr<RawCard> open(VkPhysicalDevice gpu, const std::string& path,
                                         std::string& error);
    // Releases the acquisition, then closes the session's descriptor.
    ~RawCard();
    RawCard(const RawCard&) = delete;
    RawCard& operator=(const RawCard&) = delete;

    VkPhysicalDevice gpu() const { return gpu_; }
    const std::string& path() const { return path_; }
    int descriptor() const { return descriptor_; }
    bool acquired() const { return acquisition_ != nullptr; }

    // Takes DRM master and acquires the card through one of its displays,
    // unless it is acquired already; the reason when it cannot be.
    std::string acquire(const RawDisplayAcquisition::EntryPoints& entryPoints,
                        VkDisplayKHR display, std::uint32_t connectorId);
    // Ends the acquisition; the driver may close its duplicate then.
    void release() { acquisition_.reset(); }

private:
    RawCard(VkPhysicalDevice gpu, std::string path, int descriptor);

    VkPhysicalDevice gpu_;
    std::string path_;
    int descriptor_;
    std::unique_ptr<RawDisplayAcquisition> acquisition_;
};

} // namespace Tesk
