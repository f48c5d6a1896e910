/*
 * Lists the connectors of the DRM cards as text and keeps one card open for master requests. The
 * scan opens and closes a descriptor of its own for each card, so it never touches descriptor_.
 * That one is filled by open, handed to libdrm by setMaster and dropMaster, and closed by the
 * destructor, so open has to succeed before either master call.
 */
#include "CheckCards.h"

#include <fcntl.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <algorithm>
#include <filesystem>

namespace {

// A preferred 1920x1080 mode followed by 1280x720, both at 60, gives "1920x1080@60*,1280x720@60";
// a connector without modes gives empty text.
std::string modesText(const drmModeConnector& connector) {
    std::string text;
    for (int i = 0; i < connector.count_modes; ++i) {
        const auto& mode = connector.modes[i];
        text.append(i == 0 ? "" : ",")
            .append(std::to_string(mode.hdisplay)).append("x").append(std::to_string(mode.vdisplay))
            .append("@").append(std::to_string(mode.vrefresh))
            .append((mode.type & DRM_MODE_TYPE_PREFERRED) != 0 ? "*" : "");
    }
    return text;
}

std::string connectorLine(const std::string& card, const drmModeConnector& connector) {
    const char* type = drmModeGetConnectorTypeName(connector.connector_type);
    // A connector whose state the driver cannot tell also reads as "disconnected".
    const char* state = connector.connection == DRM_MODE_CONNECTED ? "connected" : "disconnected";
    return std::string("connector ").append(card).append(" ")
        .append(std::to_string(connector.connector_id)).append(" ")
        .append(type ? type : "Unknown").append("-").append(std::to_string(connector.connector_type_id))
        .append(" ").append(state).append(" ")
        .append(std::to_string(connector.mmWidth)).append("x").append(std::to_string(connector.mmHeight))
        .append("mm modes=").append(modesText(connector));
}

void scanCard(int descriptor, const std::string& card, std::vector<std::string>& lines) {
    drmModeRes* resources = drmModeGetResources(descriptor);
    // A node without mode-setting resources adds no lines, and the scan goes on with the next
    // card.
    if (!resources)
        return;
    for (int i = 0; i < resources->count_connectors; ++i) {
        if (drmModeConnector* connector = drmModeGetConnector(descriptor, resources->connectors[i])) {
            lines.push_back(connectorLine(card, *connector));
            drmModeFreeConnector(connector);
        }
    }
    drmModeFreeResources(resources);
}

} // namespace

CheckCards::~CheckCards() {
    if (descriptor_ >= 0)
        close(descriptor_);
}

std::vector<std::string> CheckCards::scan() const {
    std::vector<std::filesystem::path> cards;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri")) {
        // Searching from position 0 only matches at the start: card0 passes, renderD128 does not.
        if (entry.path().filename().string().rfind("card", 0) == 0)
            cards.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps the lines stable. The order is textual:
    // card10 comes before card2.
    std::sort(cards.begin(), cards.end());
    std::vector<std::string> lines;
    for (const auto& path : cards) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        // The first to open a card without a master becomes its master, even read-only.
        if (drmIsMaster(descriptor))
            drmDropMaster(descriptor);
        scanCard(descriptor, path.filename().string(), lines);
        close(descriptor);
    }
    return lines;
}

bool CheckCards::open(const std::string& path) {
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    return descriptor_ >= 0;
}

int CheckCards::setMaster() const {
    return drmSetMaster(descriptor_);
}

int CheckCards::dropMaster() const {
    return drmDropMaster(descriptor_);
}
