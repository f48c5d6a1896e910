/*
 * Tracks how the displays of one card are driven over a single open descriptor. drive() either
 * adds to acquisitions_ or, after a refusal it may tolerate, notes the display in shared_ with the
 * reason. stop() then consults both to decide which acquisitions may end.
 */
#include "platform/raw/RawCard.h"

#include <fcntl.h>
#include <unistd.h>
#include <xf86drm.h>

#include <algorithm>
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
    // Members are destroyed only after this body, so without this call the acquisitions would
    // outlive the descriptor they were made with.
    releaseAll();
    close(descriptor_);
}

bool RawCard::acquired(VkDisplayKHR display) const {
    return std::any_of(
        acquisitions_.begin(), acquisitions_.end(),
        [display](const auto& acquisition) { return acquisition->display() == display; });
}

std::string RawCard::drive(const RawDisplayAcquisition::EntryPoints& entryPoints,
                           VkDisplayKHR display, std::uint32_t connectorId, bool mayShare) {
    // An entry in shared_ can outlast the acquisitions, as stop() erases just the entry of its own
    // display; it counts only while some acquisition is left to carry it.
    if (acquired(display) || (mayShare && shared_.contains(display) && !acquisitions_.empty())) {
        return {};
    }
    if (drmSetMaster(descriptor_) < 0) {
        return std::string("drmSetMaster failed: ").append(std::strerror(errno));
    }
    std::string reason;
    auto acquisition = RawDisplayAcquisition::acquire(entryPoints, gpu_, descriptor_, display,
                                                      connectorId, reason);
    if (acquisition) {
        // A display with its own acquisition must not stay listed as shared, or stop() would go on
        // keeping the other acquisitions for its sake.
        shared_.erase(display);
        acquisitions_.push_back(std::move(acquisition));
        return {};
    }
    if (mayShare && !acquisitions_.empty()) {
        shared_[display] = reason;
        return {};
    }
    return reason;
}

const std::string* RawCard::sharedBecause(VkDisplayKHR display) const {
    const auto found = shared_.find(display);
    return found == shared_.end() ? nullptr : &found->second;
}

void RawCard::stop(VkDisplayKHR display, const std::vector<VkDisplayKHR>& presenting) {
    shared_.erase(display);
    const bool sharedStillPresents =
        std::any_of(presenting.begin(), presenting.end(),
                    [&](VkDisplayKHR other) { return shared_.contains(other); });
    // If A is acquired, B is shared and A stops while B presents, A's acquisition stays; it goes
    // when B stops too.
    if (sharedStillPresents) {
        return;
    }
    std::erase_if(acquisitions_, [&](const auto& acquisition) {
        return std::find(presenting.begin(), presenting.end(), acquisition->display()) ==
               presenting.end();
    });
}

void RawCard::releaseAll() {
    shared_.clear();
    acquisitions_.clear();
}

} // namespace Tesk
