/*
 * Hands out stable handles for emulated displays and their modes, and records which displays are
 * acquired. find makes a Display the first time it meets a GPU, card and connector together; the
 * other calls look up handles made here. An acquisition lives either on the Display or in holds_,
 * depending on rule_, and acquiredLocked hides that difference. The public calls lock mutex_
 * themselves, while the private helpers that read displays_ or holds_ rely on the caller holding
 * it. Displays are never removed, which keeps handles and name pointers valid.
 */
#include "tools/vulkan-layer/DisplayDirectory.h"

#include "tools/vulkan-layer/LayerHandle.h"
#include "tools/vulkan-layer/ScanoutFiles.h"

#include <algorithm>

namespace TeskVulkanLayer {
namespace {

// The largest mode stands for the display's native resolution.
VkExtent2D largestExtent(const ConnectorDescription& connector) {
    // Stays 0x0 when the connector lists no modes.
    VkExtent2D largest{};
    for (const auto& mode : connector.vulkanModes) {
        // Areas are compared, so 1920x1080 (2073600) beats 1280x720 (921600), and the first of two
        // equal areas stays. The 64-bit product keeps large modes from wrapping: 65536 * 65536
        // would be 0 in 32 bits.
        if (uint64_t{mode.width} * mode.height > uint64_t{largest.width} * largest.height)
            largest = {mode.width, mode.height};
    }
    return largest;
}

} // namespace

// An empty directory turns the picture and state files off, and an empty closer leaves descriptors
// open when an acquisition ends.
DisplayDirectory::DisplayDirectory(std::filesystem::path scanoutDirectory, AcquisitionRule rule,
                                   DescriptorCloser closeDescriptor)
    : scanoutDirectory_(std::move(scanoutDirectory))
    , rule_(rule)
    , closeDescriptor_(std::move(closeDescriptor)) {}

VkDisplayKHR DisplayDirectory::find(VkPhysicalDevice device,
                                    const std::array<uint8_t, 16>& deviceUuid,
                                    const std::string& cardPath, const CardDescription& card,
                                    uint32_t connectorId) {
    const auto* connector = card.findConnector(connectorId);
    // A card without an owner UUID matches every GPU. Only arguments are read up to here, so the
    // lock can wait.
    if (!connector || (card.ownerUuid && *card.ownerUuid != deviceUuid))
        return VK_NULL_HANDLE;
    std::lock_guard lock(mutex_);
    for (const auto& display : displays_) {
        if (display->device == device && display->cardPath == cardPath &&
            display->connector.id == connectorId) {
            // Only the connector's description is refreshed. Mode handles given out earlier stay
            // in display->modes and still resolve.
            display->connector = *connector;
            return display->handle;
        }
    }
    // Held by pointer, so that the Display and the name inside it keep their addresses when the
    // vector grows.
    auto display = std::make_unique<Display>();
    display->handle = newLayerHandle<VkDisplayKHR>();
    display->device = device;
    display->cardPath = cardPath;
    display->name = cardPath + " connector " + std::to_string(connectorId);
    display->connector = *connector;
    displays_.push_back(std::move(display));
    return displays_.back()->handle;
}

// The pointer outlasts the lock, but the fields behind it may be read or changed only while mutex_
// is held.
DisplayDirectory::Display* DisplayDirectory::findLocked(VkDisplayKHR display) const {
    const auto found =
        std::find_if(displays_.begin(), displays_.end(),
                     [display](const auto& candidate) { return candidate->handle == display; });
    return found == displays_.end() ? nullptr : found->get();
}

// There is at most one hold per GPU, because acquire refuses a second; the first match is the only
// one.
std::vector<DisplayDirectory::Hold>::iterator DisplayDirectory::holdOf(VkPhysicalDevice device) {
    return std::find_if(holds_.begin(), holds_.end(),
                        [device](const Hold& hold) { return hold.device == device; });
}

// Under the per-GPU rule a hold covers the whole card: when it was made for connector 31 of a
// card, connector 42 of the same card counts as acquired too.
bool DisplayDirectory::acquiredLocked(const Display& display) const {
    if (rule_ == AcquisitionRule::PerDisplay)
        return display.acquired;
    return std::any_of(holds_.begin(), holds_.end(), [&](const Hold& hold) {
        return hold.device == display.device && hold.cardPath == display.cardPath;
    });
}

// Needed under the per-GPU rule, where one acquire or release changes the state of all the card's
// displays at once.
void DisplayDirectory::writeCardState(VkPhysicalDevice device, const std::string& cardPath) const {
    for (const auto& display : displays_) {
        if (display->device == device && display->cardPath == cardPath)
            writeState(*display);
    }
}

VkResult DisplayDirectory::acquire(VkPhysicalDevice device, const std::string& cardPath,
                                   VkDisplayKHR display, int descriptor) {
    std::lock_guard lock(mutex_);
    auto* found = findLocked(display);
    // A refused acquire stores nothing, so the descriptor remains the caller's to close.
    if (!found || found->device != device || found->cardPath != cardPath || acquiredLocked(*found))
        return VK_ERROR_INITIALIZATION_FAILED;
    if (rule_ == AcquisitionRule::PerDisplay) {
        found->acquired = true;
        found->descriptor = descriptor;
        writeState(*found);
        return VK_SUCCESS;
    }
    // A hold on this same card was already caught by acquiredLocked above, so what is left here is
    // a hold on another card.
    if (holdOf(device) != holds_.end())
        return VK_ERROR_INITIALIZATION_FAILED;
    holds_.push_back({device, cardPath, descriptor});
    writeCardState(device, cardPath);
    return VK_SUCCESS;
}

VkResult DisplayDirectory::release(VkPhysicalDevice device, VkDisplayKHR display) {
    std::lock_guard lock(mutex_);
    auto* found = findLocked(display);
    if (!found || found->device != device)
        return VK_ERROR_INITIALIZATION_FAILED;
    if (rule_ == AcquisitionRule::PerDisplay) {
        // Releasing a display that is not acquired changes nothing but still succeeds. The
        // descriptor is forgotten, not closed.
        found->acquired = false;
        found->descriptor = -1;
        writeState(*found);
        return VK_SUCCESS;
    }
    const auto hold = holdOf(device);
    // With no hold, or one on another card, there is nothing to end; the call reports success and
    // leaves a foreign hold in place.
    if (hold == holds_.end() || hold->cardPath != found->cardPath)
        return VK_SUCCESS;
    // Copied out first, as erasing the hold invalidates the iterator.
    const int descriptor = hold->descriptor;
    holds_.erase(hold);
    // Runs with mutex_ held, so the closer must not call back into this directory: the mutex is
    // not recursive.
    if (closeDescriptor_)
        closeDescriptor_(descriptor);
    writeCardState(device, found->cardPath);
    return VK_SUCCESS;
}

// Gives -1 under the per-GPU rule even for an acquired display, because the descriptor is then
// kept in the hold.
int DisplayDirectory::descriptorOf(VkDisplayKHR display) const {
    std::lock_guard lock(mutex_);
    const auto* found = findLocked(display);
    return found ? found->descriptor : -1;
}

bool DisplayDirectory::isAcquired(VkDisplayKHR display) const {
    std::lock_guard lock(mutex_);
    const auto* found = findLocked(display);
    return found && acquiredLocked(*found);
}

bool DisplayDirectory::owns(VkDisplayKHR display) const {
    std::lock_guard lock(mutex_);
    return findLocked(display) != nullptr;
}

// `writePicture` runs under the lock and must not call back into this directory.
bool DisplayDirectory::show(VkDisplayKHR display, uint32_t plane,
                            const PictureWriter& writePicture) {
    // Under the lock, so that a release cannot come between the picture and
    // the state that counts it.
    std::lock_guard lock(mutex_);
    auto* found = findLocked(display);
    if (!found || !acquiredLocked(*found))
        return false;
    // Frames are counted even without a scanout directory.
    ++found->presents;
    found->plane = plane;
    if (!scanoutDirectory_.empty()) {
        // A picture costs more than a frame's budget at full HD: it is
        // written only when missing, that is when a reader took the last one.
        const auto picture = scanoutFile(*found, ".ppm");
        // With the error code, exists does not throw on a failed lookup but answers false, and the
        // picture is then written.
        std::error_code error;
        if (!std::filesystem::exists(picture, error))
            writePicture(picture);
    }
    // Comes after the picture, so that the state file does not count a frame before its picture
    // has been dealt with.
    writeState(*found);
    return true;
}

std::filesystem::path DisplayDirectory::scanoutFile(const Display& display,
                                                    const char* extension) const {
    // Only the card's file name is used: /dev/dri/card0 with connector 42 gives card0-42.state and
    // card0-42.ppm.
    const auto card = std::filesystem::path(display.cardPath).filename().string();
    return scanoutDirectory_ / (card + "-" + std::to_string(display.connector.id) + extension);
}

void DisplayDirectory::writeState(const Display& display) const {
    if (!scanoutDirectory_.empty())
        writeScanoutState(scanoutFile(display, ".state"),
                          {acquiredLocked(display), display.plane, display.presents});
}

std::vector<VkDisplayPropertiesKHR> DisplayDirectory::properties(VkPhysicalDevice device) const {
    std::lock_guard lock(mutex_);
    std::vector<VkDisplayPropertiesKHR> listed;
    for (const auto& display : displays_) {
        if (display->device != device)
            continue;
        VkDisplayPropertiesKHR properties{};
        properties.display = display->handle;
        // Points into the Display rather than into the returned list, so it remains valid after
        // the list is gone.
        properties.displayName = display->name.c_str();
        properties.physicalDimensions = {display->connector.widthMm, display->connector.heightMm};
        properties.physicalResolution = largestExtent(display->connector);
        properties.supportedTransforms = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
        listed.push_back(properties);
    }
    return listed;
}

// A description seen before gets its old handle back, so a mode that vanishes in one scan and
// returns in a later one keeps its handle. A new one is appended.
VkDisplayModeKHR DisplayDirectory::modeHandle(Display& display, const VulkanModeDescription& mode) {
    for (const auto& known : display.modes) {
        if (known.description == mode)
            return known.handle;
    }
    display.modes.push_back({newLayerHandle<VkDisplayModeKHR>(), mode});
    return display.modes.back().handle;
}

std::vector<VkDisplayModePropertiesKHR> DisplayDirectory::modes(VkDisplayKHR display) {
    std::lock_guard lock(mutex_);
    std::vector<VkDisplayModePropertiesKHR> listed;
    auto* found = findLocked(display);
    if (!found)
        return listed;
    // Listing may create handles, which is why this method is not const. Vulkan counts refresh
    // rates in millihertz as well, so 60 Hz is 60000 on both sides.
    for (const auto& mode : found->connector.vulkanModes)
        listed.push_back({modeHandle(*found, mode), {{mode.width, mode.height}, mode.millihertz}});
    return listed;
}

VkDisplayModeKHR DisplayDirectory::modeWith(VkDisplayKHR display,
                                            const VkDisplayModeParametersKHR& parameters) {
    std::lock_guard lock(mutex_);
    auto* found = findLocked(display);
    if (!found)
        return VK_NULL_HANDLE;
    // All three values must match exactly: a request for 60000 does not find a mode of 59940.
    for (const auto& mode : found->connector.vulkanModes) {
        if (mode.width == parameters.visibleRegion.width &&
            mode.height == parameters.visibleRegion.height &&
            mode.millihertz == parameters.refreshRate)
            return modeHandle(*found, mode);
    }
    return VK_NULL_HANDLE;
}

// Searches the modes handed out, not the connector's current list, so a handle from an earlier
// scan still resolves. The view is a copy and can be used without the lock. For an unknown handle
// the entry points take the empty result as the sign to pass the call down.
std::optional<DisplayDirectory::ModeView> DisplayDirectory::mode(VkDisplayModeKHR mode) const {
    std::lock_guard lock(mutex_);
    for (const auto& display : displays_) {
        for (const auto& known : display->modes) {
            if (known.handle == mode)
                return ModeView{display->handle,
                                display->device,
                                {known.description.width, known.description.height},
                                known.description.millihertz};
        }
    }
    return std::nullopt;
}

} // namespace TeskVulkanLayer
