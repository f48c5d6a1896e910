#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace TeskVulkanLayer {

// A malformed card description; what() names the line and the reason.
class CardDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// DRM's connection states, with DRM's values.
enum class ConnectionState : uint32_t {
    Connected = 1,
    Disconnected = 2,
    Unknown = 3,
};

// A mode as DRM lists it for a connector.
struct DrmModeDescription {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t hertz = 0;
    bool preferred = false;
    bool operator==(const DrmModeDescription&) const = default;
};

// A mode as Vulkan lists it for the connector's display.
struct VulkanModeDescription {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t millihertz = 0;
    bool operator==(const VulkanModeDescription&) const = default;
};

struct ConnectorDescription {
    uint32_t id = 0;        // the DRM connector object id
    uint32_t type = 0;      // DRM connector type (14 is eDP)
    uint32_t typeIndex = 0; // the number after the type's name (eDP-1)
    ConnectionState connection = ConnectionState::Unknown;
    uint32_t widthMm = 0;
    uint32_t heightMm = 0;
    std::vector<DrmModeDescription> drmModes;
    std::vector<VulkanModeDescription> vulkanModes;
    bool operator==(const ConnectorDescription&) const = default;
};

// One emulated DRM card (format in README.md): the GPU that owns it and its
// connectors in the order DRM lists them.
struct CardDescription {
    std::optional<std::array<uint8_t, 16>> ownerUuid; // none: any GPU owns it
    std::vector<ConnectorDescription> connectors;

    const ConnectorDescription* findConnector(uint32_t id) const;

    // Throws CardDescriptionError.
    static CardDescription parse(std::string_view text);
};

} // namespace TeskVulkanLayer
