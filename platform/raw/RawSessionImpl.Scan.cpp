/*
 * Finds the connectors that can be driven directly and keeps them as the session's sorted list.
 * scan() creates the Vulkan instance on first use and walks the cards; for each, a CardScan finds
 * the GPU that owns it and turns its usable connectors into entries with an id, a display and a
 * mode. discover() returns the list and reports failures as text, while refresh() brings the
 * outputs into line with it and passes the news on. Cards the session already serves are read
 * through their open descriptor.
 */
#include "platform/raw/RawSessionImpl.h"

#include "platform/raw/RawDisplayOrder.h"
#include "renderer/VulkanDeviceSelection.h"
#include "renderer/VulkanRenderer.h"

#include <fcntl.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>

namespace Tesk {

namespace {

constexpr const char* noEntryPoints = "Direct-display entry points are unavailable";
// The same list is checked for support and then requested when the instance is created.
constexpr std::array<const char*, 3> directDisplayExtensions{
    VK_KHR_DISPLAY_EXTENSION_NAME, VK_EXT_DIRECT_MODE_DISPLAY_EXTENSION_NAME,
    VK_EXT_ACQUIRE_DRM_DISPLAY_EXTENSION_NAME};

struct ResourcesRelease {
    void operator()(drmModeRes* resources) const { drmModeFreeResources(resources); }
};
struct ConnectorRelease {
    void operator()(drmModeConnector* connector) const { drmModeFreeConnector(connector); }
};
using DrmResources = std::unique_ptr<drmModeRes, ResourcesRelease>;
using DrmConnector = std::unique_ptr<drmModeConnector, ConnectorRelease>;

// The first extension of the three the instance layer lacks, or null.
const char* missingDirectDisplayExtension() {
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    // The second call writes back how many entries it filled, which may be fewer than were asked
    // for.
    available.resize(count);
    for (const char* name : directDisplayExtensions) {
        const bool found = std::any_of(available.begin(), available.end(), [&](const auto& entry) {
            return std::string_view(entry.extensionName) == name;
        });
        if (!found) {
            return name;
        }
    }
    return nullptr;
}

// The card entries of /dev/dri in directory order; none when it may not be
// read. Any other failure to list it throws std::filesystem::filesystem_error.
std::vector<std::string> cardPaths() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(
             "/dev/dri", std::filesystem::directory_options::skip_permission_denied)) {
        if (entry.path().filename().string().starts_with("card")) {
            paths.push_back(entry.path().string());
        }
    }
    return paths;
}

// The id structure hangs on the pNext chain, so the single properties query fills it as well.
std::string deviceUuidHex(VkPhysicalDevice device) {
    VkPhysicalDeviceIDProperties ids{};
    ids.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES;
    VkPhysicalDeviceProperties2 properties{};
    properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    properties.pNext = &ids;
    vkGetPhysicalDeviceProperties2(device, &properties);
    return Vorel::vulkanUuidHex(ids.deviceUUID, VK_UUID_SIZE);
}

// Type and per-type number, as in eDP-1. A type libdrm has no name for gives Unknown-1 instead of
// building a string from null.
std::string connectorName(const drmModeConnector& connector) {
    const char* type = drmModeGetConnectorTypeName(connector.connector_type);
    return std::string(type != nullptr ? type : "Unknown")
        .append("-")
        .append(std::to_string(connector.connector_type_id));
}

// Takes the first mode the display marks as preferred; empty if it marks none.
std::optional<PreferredDrmMode> preferredDrmMode(const drmModeConnector& connector) {
    for (const drmModeModeInfo& mode : std::span(connector.modes, connector.count_modes)) {
        if ((mode.type & DRM_MODE_TYPE_PREFERRED) != 0) {
            return PreferredDrmMode{mode.hdisplay, mode.vdisplay, mode.vrefresh};
        }
    }
    return std::nullopt;
}

// A failure gives an empty list, which the caller treats as an unusable connector.
std::vector<VkDisplayModePropertiesKHR> vulkanModes(VkPhysicalDevice gpu, VkDisplayKHR display) {
    uint32_t count = 0;
    if (vkGetDisplayModePropertiesKHR(gpu, display, &count, nullptr) != VK_SUCCESS) {
        return {};
    }
    std::vector<VkDisplayModePropertiesKHR> modes(count);
    // VK_INCOMPLETE is positive, so a list that grew between the two calls is accepted and the
    // filled part used. Only real errors are negative.
    if (count > 0 && vkGetDisplayModePropertiesKHR(gpu, display, &count, modes.data()) < 0) {
        return {};
    }
    modes.resize(count);
    return modes;
}

// What one card of the scan is read through.
struct CardScan {
    std::string path;
    // Not owned here: scan() either lends a served card's descriptor or opens one and closes it
    // itself.
    int descriptor = -1;
    VkPhysicalDevice owner = VK_NULL_HANDLE;
    std::string ownerUuid;
    PFN_vkGetDrmDisplayEXT getDrmDisplay = nullptr;

    // A failed call and a null handle mean the same to callers: this GPU offers no display for the
    // connector.
    VkDisplayKHR display(VkPhysicalDevice gpu, uint32_t connectorId) const {
        VkDisplayKHR found = VK_NULL_HANDLE;
        return getDrmDisplay(gpu, descriptor, connectorId, &found) == VK_SUCCESS ? found
                                                                                  : VK_NULL_HANDLE;
    }

    // The first GPU, in enumeration order, that resolves any of the card's connectors becomes its
    // owner. If none does, the card is left out of the scan.
    bool claimOwner(const std::vector<VkPhysicalDevice>& devices, std::span<const uint32_t> ids) {
        for (VkPhysicalDevice device : devices) {
            const bool claims = std::any_of(ids.begin(), ids.end(), [&](uint32_t id) {
                return display(device, id) != VK_NULL_HANDLE;
            });
            if (claims) {
                owner = device;
                ownerUuid = deviceUuidHex(device);
                return true;
            }
        }
        return false;
    }

    // Call after claimOwner(), since the id, the display and the modes all come from the owner.
    // Empty if the connector is not connected, lists no modes, or has no Vulkan display with
    // modes.
    std::optional<Connector> connector(uint32_t connectorId) const {
        const DrmConnector drm(drmModeGetConnector(descriptor, connectorId));
        if (!drm || drm->connection != DRM_MODE_CONNECTED || drm->count_modes <= 0) {
            return std::nullopt;
        }
        Connector found;
        found.metadata.name = connectorName(*drm);
        // For example "drm:", the GPU's UUID in hex, ":" and "eDP-1". reconcile() finds an
        // output's connector by this text, so it leaves out the card path and the order of the
        // scan.
        found.metadata.id = std::string("drm:").append(ownerUuid).append(":").append(found.metadata.name);
        found.metadata.physicalWidthMm = static_cast<int32_t>(drm->mmWidth);
        found.metadata.physicalHeightMm = static_cast<int32_t>(drm->mmHeight);
        found.internal = drm->connector_type == DRM_MODE_CONNECTOR_eDP ||
                         drm->connector_type == DRM_MODE_CONNECTOR_LVDS;
        found.cardPath = path;
        found.connectorId = connectorId;
        found.gpu = owner;
        found.display = display(owner, connectorId);
        const std::vector<VkDisplayModePropertiesKHR> modes =
            found.display != VK_NULL_HANDLE ? vulkanModes(owner, found.display)
                                            : std::vector<VkDisplayModePropertiesKHR>{};
        if (modes.empty()) {
            return std::nullopt;
        }
        const std::optional<PreferredDrmMode> preferred = preferredDrmMode(*drm);
        // The list is known not to be empty here, which dereferencing the result depends on. The
        // display's preferred mode, if it has one, is passed to the ordering.
        const VkDisplayModePropertiesKHR& chosen = *std::min_element(
            modes.begin(), modes.end(),
            [&](const auto& a, const auto& b) { return displayModeBefore(a, b, preferred); });
        found.mode = chosen.displayMode;
        found.metadata.width = static_cast<int32_t>(chosen.parameters.visibleRegion.width);
        found.metadata.height = static_cast<int32_t>(chosen.parameters.visibleRegion.height);
        // Vulkan gives the refresh rate in millihertz already, so 59940 stands for 59.94 Hz.
        found.metadata.refreshMilliHz = static_cast<int32_t>(chosen.parameters.refreshRate);
        return found;
    }

    // Adds the card's usable connectors to the list. A card without mode resources, connectors or
    // an owning GPU adds nothing and is not an error.
    void collect(const std::vector<VkPhysicalDevice>& devices, std::vector<Connector>& list) {
        const DrmResources resources(drmModeGetResources(descriptor));
        if (!resources || resources->count_connectors <= 0) {
            return;
        }
        const std::span<const uint32_t> ids(resources->connectors,
                                            static_cast<size_t>(resources->count_connectors));
        if (!claimOwner(devices, ids)) {
            return;
        }
        for (uint32_t id : ids) {
            if (auto found = connector(id)) {
                list.push_back(std::move(*found));
            }
        }
    }
};

} // namespace

// May be called before each scan: the instance and its entry points are set up once and kept. If
// an entry point was missing then, later calls fail with the same message.
bool RawSession::Impl::setupInstance(std::string& error) {
    const auto loaded = [this] {
        return getDrmDisplay != nullptr && acquireDrmDisplay != nullptr && releaseDisplay != nullptr;
    };
    if (instance == VK_NULL_HANDLE) {
        if (const char* missing = missingDirectDisplayExtension()) {
            error = std::string("Raw output requires ").append(missing);
            return false;
        }
        instance = Vorel::VulkanRenderer::create_default_instance(
            {directDisplayExtensions.begin(), directDisplayExtensions.end()});
        if (instance == VK_NULL_HANDLE) {
            error = "Could not create a direct-display Vulkan instance";
            return false;
        }
        getDrmDisplay = reinterpret_cast<PFN_vkGetDrmDisplayEXT>(
            vkGetInstanceProcAddr(instance, "vkGetDrmDisplayEXT"));
        acquireDrmDisplay = reinterpret_cast<PFN_vkAcquireDrmDisplayEXT>(
            vkGetInstanceProcAddr(instance, "vkAcquireDrmDisplayEXT"));
        releaseDisplay = reinterpret_cast<PFN_vkReleaseDisplayEXT>(
            vkGetInstanceProcAddr(instance, "vkReleaseDisplayEXT"));
    }
    if (!loaded()) {
        error = noEntryPoints;
        return false;
    }
    return true;
}

// Returns false with the error set when Vulkan fails, and lets a filesystem error from listing the
// cards through to the caller.
bool RawSession::Impl::scan(std::string& error) {
    if (!setupInstance(error)) {
        return false;
    }
    uint32_t count = 0;
    if (vkEnumeratePhysicalDevices(instance, &count, nullptr) != VK_SUCCESS) {
        error = "Could not enumerate Vulkan devices";
        return false;
    }
    std::vector<VkPhysicalDevice> devices(count);
    // Accepts VK_INCOMPLETE as well, keeping the devices that were returned.
    if (count > 0 && vkEnumeratePhysicalDevices(instance, &count, devices.data()) < 0) {
        error = "Could not enumerate Vulkan devices";
        return false;
    }
    devices.resize(count);
    std::vector<Connector> found;
    // Without any Vulkan device the cards are not even listed, and the scan succeeds with no
    // connectors.
    for (const std::string& path : devices.empty() ? std::vector<std::string>{} : cardPaths()) {
        const RawCard* const served = card(path);
        const bool own = served != nullptr;
        CardScan scanned;
        scanned.path = path;
        scanned.descriptor = own ? served->descriptor() : open(path.c_str(), O_RDONLY | O_CLOEXEC);
        scanned.getDrmDisplay = getDrmDisplay;
        // A card that cannot be opened is skipped, so it does not hide the connectors of the
        // others.
        if (scanned.descriptor < 0) {
            continue;
        }
        // Scanning never keeps other DRM clients out.
        if (!own && drmIsMaster(scanned.descriptor)) {
            // Opening a card that has no master makes the opener its master, so that is given up
            // at once. A served card is left alone, because its outputs depend on it.
            drmDropMaster(scanned.descriptor);
        }
        scanned.collect(devices, found);
        if (!own) {
            close(scanned.descriptor);
        }
    }
    std::sort(found.begin(), found.end(), connectorBefore);
    // Replaced as a whole at the end, so an early return or an exception keeps the previous list.
    // Pointers into the old list do not outlive this line.
    connectors = std::move(found);
    return true;
}

// An empty result alone does not mean failure, since there may be no connectors. Callers must look
// at the error, which is cleared first and also receives the text of a caught exception.
std::vector<OutputMetadata> RawSession::Impl::discover(std::string& error) {
    error.clear();
    try {
        if (!scan(error)) {
            return {};
        }
        std::vector<OutputMetadata> listed;
        for (const Connector& connector : connectors) {
            listed.push_back(connector.metadata);
        }
        return listed;
    } catch (const std::exception& failure) {
        error = failure.what();
        return {};
    }
}

// A failed scan leaves the outputs as they are and its error text is dropped. Unlike in
// discover(), exceptions other than filesystem errors pass through.
void RawSession::Impl::refresh() {
    std::string error;
    try {
        if (!scan(error)) {
            return;
        }
    } catch (const std::filesystem::filesystem_error&) {
        // A transient failure to list the cards must not end the runtime.
        return;
    }
    reconcileOutputs();
    // Called after each successful scan, whether or not anything differs, and after the outputs
    // have been reconciled.
    if (displaysChanged) {
        displaysChanged();
    }
}

} // namespace Tesk
