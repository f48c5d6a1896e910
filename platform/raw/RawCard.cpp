#include "platform/raw/RawCard.h"

#include <fcntl.h>
#include <unistd.h>
#include <xf86drm.h>

#include <cerrno>
#include <cstring>

namespace Tesk {

std::unique_ptr<RawCard> RawCard::open(VkPhysicalDevice gpu, const std::string& path,
                                       std::string& error) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        error = std::string("Could not open DRM primary node: ").append(std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<RawCard>(new RawCard(gpu, path, descriptor));
}

RawCard::RawCard(VkPhysicalDevice gpu, std::string path, int descriptor)
    : gpu_(gpu)
    , path_(std::move(path))
    , descriptor_(descriptor) {}

RawCard::~RawCard() {
    release();
    close(descriptor_);
}

std::string RawCard::acquire(const RawDisplayAcquisition::EntryPoints& entryPoints,
                             VkDisplayKHR display, std::uint32_t connectorId) {
    if (acquisition_) {
        return {};
    }
    if (drmSetMaster(descriptor_) < 0) {
        return std::string("drmSetMaster failed: ").append(std::strerror(errno));
    }
    std::string reason;
    acquisition_ =
        RawDisplayAcquisition::acquire(entryPoints, gpu_, descriptor_, display, connectorId, reason);
    return reason;
}

} // namespace Tesk
