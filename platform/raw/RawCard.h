#pragma once

#include "platform/raw/RawDisplayAcquisition.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tesk {

// A DRM card whose connectors the session serves: its GPU, its primary node
// opened read-write by the session (which holds DRM master on it while it
// holds the VT), and the driver's acquisitions of its displays. Drivers
// differ: some acquire each display on its own; others take one
// acquisition per GPU, refuse any other and drive every display of the card
// through it. So each display is acquired before it is driven, and one
// refused while the card holds another's acquisition is driven under that.
// The session's descriptor stays its own: the driver only gets duplicates.
class RawCard {
public:
    // Opens the card's primary node; null with the reason.
    static std::unique_ptr<RawCard> open(VkPhysicalDevice gpu, const std::string& path,
                                         std::string& error);
    // Releases the acquisitions, then closes the session's descriptor.
    ~RawCard();
    RawCard(const RawCard&) = delete;
    RawCard& operator=(const RawCard&) = delete;

    VkPhysicalDevice gpu() const { return gpu_; }
    const std::string& path() const { return path_; }
    int descriptor() const { return descriptor_; }

    // Takes DRM master and acquires `display` unless it is acquired or driven
    // under the card's acquisition already; when the driver refuses while
    // the card holds another display's acquisition, the display is driven
    // under that one, where `mayShare` allows. Empty once the display is
    // driven, else why it cannot be.
    std::string drive(const RawDisplayAcquisition::EntryPoints& entryPoints, VkDisplayKHR display,
                      std::uint32_t connectorId, bool mayShare);
    // Why the display's own acquisition was refused, when it is driven
    // under the card's; null when it is not.
    const std::string* sharedBecause(VkDisplayKHR display) const;
    // `display` no longer presents, while those in `presenting` still do.
    // A display driven under the card's acquisitions keeps every one of them
    // (which one drives it is the driver's affair); otherwise each display's
    // own acquisition ends once it no longer presents.
    void stop(VkDisplayKHR display, const std::vector<VkDisplayKHR>& presenting);
    // Ends every acquisition; the driver may close its duplicates then.
    void releaseAll();

private:
    RawCard(VkPhysicalDevice gpu, std::string path, int descriptor);

    bool acquired(VkDisplayKHR display) const;

    VkPhysicalDevice gpu_;
    std::string path_;
    int descriptor_;
    std::vector<std::unique_ptr<RawDisplayAcquisition>> acquisitions_;
    // Displays driven under the card's acquisitions, with the refusal of
    // their own.
    std::map<VkDisplayKHR, std::string> shared_;
};

} // namespace Tesk
