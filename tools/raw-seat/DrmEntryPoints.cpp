// libdrm's resource, connector and master calls, answered from the card
// descriptions (tools/vulkan-layer/README.md) that the fake cards hold.

#include "tools/raw-seat/EntryPointExport.h"
#include "tools/raw-seat/Seat.h"
#include "tools/vulkan-layer/CardFile.h"

#include <xf86drm.h>
#include <xf86drmMode.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

using TeskVulkanLayer::CardFile;
using TeskVulkanLayer::ConnectorDescription;
using TeskVulkanLayer::DrmModeDescription;

// The seat lock covers only meet() and is released by the inner block before the card is read, so
// other threads need not wait for the file. A card that cannot be read sets errno to EINVAL, and
// the error text is dropped.
std::optional<CardFile> readCard(int descriptor) {
    {
        auto& seat = TeskRawSeat::Seat::instance();
        const std::lock_guard lock(seat.mutex());
        seat.masters().meet(descriptor);
    }
    std::string error;
    auto card = CardFile::read(descriptor, error);
    if (!card)
        errno = EINVAL;
    return card;
}

template <typename T>
T* allocateArray(size_t count) {
    // No elements give a null pointer, which std::free() accepts later. The memory must come from
    // the malloc family because the drmModeFree functions release it with std::free().
    return count == 0 ? nullptr : static_cast<T*>(std::calloc(count, sizeof(T)));
}

drmModeModeInfo modeInfo(const DrmModeDescription& mode) {
    drmModeModeInfo info{};
    info.hdisplay = static_cast<uint16_t>(std::min<uint32_t>(mode.width, 0xffff));
    info.vdisplay = static_cast<uint16_t>(std::min<uint32_t>(mode.height, 0xffff));
    // The totals equal the visible size, so the mode has no blanking and the clock below is simply
    // width times height times rate.
    info.htotal = info.hdisplay;
    info.vtotal = info.vdisplay;
    info.vrefresh = mode.hertz;
    // In kHz: 1920x1080 at 60 Hz gives 124416. The product is widened to 64 bits because 7680x4320
    // at 144 Hz already exceeds 32.
    const uint64_t kilohertz = uint64_t{mode.width} * mode.height * mode.hertz / 1000;
    info.clock = static_cast<uint32_t>(std::min<uint64_t>(kilohertz, std::numeric_limits<uint32_t>::max()));
    info.type = DRM_MODE_TYPE_DRIVER | (mode.preferred ? DRM_MODE_TYPE_PREFERRED : 0);
    std::snprintf(info.name, sizeof info.name, "%ux%u", mode.width, mode.height);
    return info;
}

// The caller owns the record and returns it through drmModeFreeConnector(). Fields not set here,
// such as the encoder and property lists, stay zero or null from calloc.
drmModeConnectorPtr connectorRecord(const ConnectorDescription& connector) {
    auto* record = static_cast<drmModeConnectorPtr>(std::calloc(1, sizeof(drmModeConnector)));
    record->connector_id = connector.id;
    record->connector_type = connector.type;
    record->connector_type_id = connector.typeIndex;
    record->connection = static_cast<drmModeConnection>(connector.connection);
    record->mmWidth = connector.widthMm;
    record->mmHeight = connector.heightMm;
    record->subpixel = DRM_MODE_SUBPIXEL_UNKNOWN;
    record->count_modes = static_cast<int>(connector.drmModes.size());
    record->modes = allocateArray<drmModeModeInfo>(connector.drmModes.size());
    for (size_t i = 0; i < connector.drmModes.size(); ++i)
        record->modes[i] = modeInfo(connector.drmModes[i]);
    return record;
}

} // namespace

extern "C" {

TESK_RAW_SEAT_EXPORT drmModeResPtr drmModeGetResources(int fd) {
    const auto card = readCard(fd);
    if (!card)
        return nullptr;
    const auto& connectors = card->description.connectors;
    auto* resources = static_cast<drmModeResPtr>(std::calloc(1, sizeof(drmModeRes)));
    // Only connectors are listed; the counts of CRTCs, encoders and framebuffers stay 0.
    resources->count_connectors = static_cast<int>(connectors.size());
    resources->connectors = allocateArray<uint32_t>(connectors.size());
    for (size_t i = 0; i < connectors.size(); ++i)
        resources->connectors[i] = connectors[i].id;
    resources->max_width = 16384;
    resources->max_height = 16384;
    return resources;
}

TESK_RAW_SEAT_EXPORT void drmModeFreeResources(drmModeResPtr ptr) {
    if (!ptr)
        return;
    // Frees just the array that drmModeGetResources() allocates; another array filled there would
    // need its own free here.
    std::free(ptr->connectors);
    std::free(ptr);
}

TESK_RAW_SEAT_EXPORT drmModeConnectorPtr drmModeGetConnector(int fd, uint32_t connectorId) {
    const auto card = readCard(fd);
    if (!card)
        return nullptr;
    const auto* connector = card->description.findConnector(connectorId);
    if (!connector) {
        // Tells an unknown connector id from an unreadable card, which gives EINVAL.
        errno = ENOENT;
        return nullptr;
    }
    // The record copies plain values, so it stays valid after the local card is destroyed.
    return connectorRecord(*connector);
}

TESK_RAW_SEAT_EXPORT void drmModeFreeConnector(drmModeConnectorPtr ptr) {
    if (!ptr)
        return;
    std::free(ptr->modes);
    std::free(ptr);
}

TESK_RAW_SEAT_EXPORT int drmSetMaster(int fd) {
    auto& seat = TeskRawSeat::Seat::instance();
    const std::lock_guard lock(seat.mutex());
    // The result is a negative errno value on failure; libdrm's callers expect -1 with errno set,
    // so it is converted below.
    const int result = seat.masters().set(fd, seat.log());
    if (result < 0)
        errno = -result;
    return result < 0 ? -1 : 0;
}

TESK_RAW_SEAT_EXPORT int drmDropMaster(int fd) {
    auto& seat = TeskRawSeat::Seat::instance();
    const std::lock_guard lock(seat.mutex());
    const int result = seat.masters().drop(fd, seat.log());
    if (result < 0)
        errno = -result;
    return result < 0 ? -1 : 0;
}

TESK_RAW_SEAT_EXPORT int drmIsMaster(int fd) {
    auto& seat = TeskRawSeat::Seat::instance();
    const std::lock_guard lock(seat.mutex());
    // Both calls run under one lock, so no master change made under that lock can fall between
    // them.
    seat.masters().meet(fd);
    return seat.masters().holds(fd) ? 1 : 0;
}

} // extern "C"
