/*
 * Implements the direct-display calls of Vulkan on top of the instance's DisplayDirectory. An
 * application goes from a DRM descriptor to a display handle, acquires it, lists its modes and
 * creates a surface on a mode and plane, each step using handles from the one before. Calls that
 * list things, and the one that looks up a DRM display, ask displaysBelow which way to go; calls
 * that bring a display, mode or surface ask whether this layer made the handle. Most calls also
 * name a fault point and supply a callable that resets their outputs where they have a simple
 * empty value.
 */
#include "tools/vulkan-layer/ArrayOutput.h"
#include "tools/vulkan-layer/CardFile.h"
#include "tools/vulkan-layer/InterceptSupport.h"
#include "tools/vulkan-layer/LayerEntryPoints.h"
#include "tools/vulkan-layer/LayerHandle.h"
#include "tools/vulkan-layer/LayerIdentity.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>

// Emulated direct displays: each call is answered here only where the layers
// below show no display (they list no plane) or for a handle of this layer.
namespace TeskVulkanLayer {
namespace {

// A descriptor the caller no longer has open (the driver closed it when a
// display was released, say) is the caller's fault: it is counted for the
// test to fail on and reported.
bool descriptorOpen(const char* call, int32_t descriptor) {
    // F_GETFD only reads the descriptor's flags and so changes nothing. EBADF alone counts as
    // closed, which is also what a descriptor of -1 gives; any other error passes as open.
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF)
        return true;
    // Relaxed order is enough for a bare count, as no other data is published through it.
    LayerRegistry::get().closedDescriptorCalls.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "%s: %s on descriptor %d, which is not open\n", thisLayerName(), call,
                 descriptor);
    return false;
}

// DRM master as the process's libdrm answers it (the stand-in seat, in the
// raw tests); without libdrm nothing is master.
bool descriptorIsMaster(int32_t descriptor) {
    using IsMaster = int (*)(int);
    // Looks among the libraries already loaded into the process, so the layer itself needs no link
    // to libdrm.
    const auto isMaster = reinterpret_cast<IsMaster>(dlsym(RTLD_DEFAULT, "drmIsMaster"));
    return isMaster != nullptr && isMaster(descriptor) != 0;
}

// The reason for a failure goes to stderr here, because the callers can answer only with a bare
// VkResult.
std::optional<CardFile> readCard(int32_t descriptor) {
    std::string error;
    auto card = CardFile::read(descriptor, error);
    if (!card)
        std::fprintf(stderr, "%s: %s\n", thisLayerName(), error.c_str());
    return card;
}

// Each plane shows no current display and has its own index as stack position: two planes give
// {null, 0} and {null, 1}.
std::vector<VkDisplayPlanePropertiesKHR> emulatedPlanes(const InstanceState& instance) {
    std::vector<VkDisplayPlanePropertiesKHR> planes(instance.displayPlanes());
    for (uint32_t i = 0; i < planes.size(); ++i)
        planes[i] = {VK_NULL_HANDLE, i};
    return planes;
}

// Equal minimum and maximum extents with positions fixed at zero mean neither scaling nor
// cropping: on a 1920x1080 mode, source and destination are both exactly 1920x1080.
VkDisplayPlaneCapabilitiesKHR planeCapabilities(VkExtent2D extent) {
    VkDisplayPlaneCapabilitiesKHR capabilities{};
    capabilities.supportedAlpha = VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR;
    capabilities.minSrcExtent = capabilities.maxSrcExtent = extent;
    capabilities.minDstExtent = capabilities.maxDstExtent = extent;
    capabilities.maxSrcPosition = capabilities.maxDstPosition = {0, 0};
    return capabilities;
}

// The layers below show displays (a real DRM driver, or this layer's other
// copy) when they list display planes: every call then goes down unchanged,
// including a refused vkGetDrmDisplayEXT.
bool displaysBelow(InstanceState& instance, VkPhysicalDevice physicalDevice) {
    // A null array asks for the count alone, which needs no buffer. A missing entry point, an
    // error or a count of zero all mean that this layer answers.
    const auto& next = instance.next();
    uint32_t count = 0;
    return next.getDisplayPlaneProperties &&
           next.getDisplayPlaneProperties(physicalDevice, &count, nullptr) == VK_SUCCESS &&
           count > 0;
}

// A surface of this layer's on a mode of this layer's; others go down.
VkResult createPlaneSurface(InstanceState& instance, const VkDisplaySurfaceCreateInfoKHR& info,
                            const VkAllocationCallbacks* allocator, VkSurfaceKHR* surface) {
    // An unknown mode handle belongs to a layer below, and so does the whole creation.
    const auto view = instance.displays().mode(info.displayMode);
    if (!view)
        return instance.next().createDisplayPlaneSurface(instance.handle(), &info, allocator,
                                                         surface);
    // The same rule planeCapabilities announces: the image has to be exactly the size of the mode,
    // so 1280x720 on a 1920x1080 mode is refused.
    const bool fits = info.imageExtent.width == view->extent.width &&
                      info.imageExtent.height == view->extent.height;
    // Plane indices count from zero: with two planes, 0 and 1 pass and 2 is refused.
    if (info.planeIndex >= instance.displayPlanes() || !fits)
        return VK_ERROR_INITIALIZATION_FAILED;
    *surface = newLayerHandle<VkSurfaceKHR>();
    // The record copies the device, display and extent out of the view, so using the surface later
    // needs no second lookup of its mode.
    instance.displaySurfaces().add(*surface, std::make_shared<DisplaySurface>(DisplaySurface{
                                                 view->device, view->display, info.displayMode,
                                                 info.planeIndex, view->extent}));
    return VK_SUCCESS;
}

} // namespace

VKAPI_ATTR VkResult VKAPI_CALL GetDrmDisplayEXT(VkPhysicalDevice physicalDevice, int32_t drmFd,
                                                uint32_t connectorId, VkDisplayKHR* display) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::GetDrmDisplay,
        [&](InstanceState& instance) {
            // Asked first, so that a driver with real displays gets the descriptor unexamined by
            // this layer.
            if (displaysBelow(instance, physicalDevice))
                return instance.next().getDrmDisplay(physicalDevice, drmFd, connectorId, display);
            *display = VK_NULL_HANDLE;
            // Checked before the card is read, so that a closed descriptor is counted as such and
            // not merely reported as an unreadable card.
            if (!descriptorOpen("vkGetDrmDisplayEXT", drmFd))
                return VK_ERROR_INITIALIZATION_FAILED;
            // The card is read anew on each call, which lets find refresh what it knows of the
            // connector.
            const auto card = readCard(drmFd);
            if (!card)
                return VK_ERROR_INITIALIZATION_FAILED;
            *display = instance.displays().find(physicalDevice, instance.deviceUuid(physicalDevice),
                                                card->path, card->description, connectorId);
            // A null from find, for a missing connector or a card owned by another GPU, becomes an
            // error.
            return *display != VK_NULL_HANDLE ? VK_SUCCESS : VK_ERROR_INITIALIZATION_FAILED;
        },
        [&] { *display = VK_NULL_HANDLE; });
}

VKAPI_ATTR VkResult VKAPI_CALL AcquireDrmDisplayEXT(VkPhysicalDevice physicalDevice, int32_t drmFd,
                                                    VkDisplayKHR display) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::AcquireDrmDisplay,
        [&](InstanceState& instance) {
            // Routed by the handle alone; the planes below are not queried again.
            if (!instance.displays().owns(display))
                return instance.next().acquireDrmDisplay(physicalDevice, drmFd, display);
            // From here the checks run from the descriptor to the card to DRM master, and the
            // directory is asked last, so a refusal on the way leaves its state untouched.
            if (!descriptorOpen("vkAcquireDrmDisplayEXT", drmFd))
                return VK_ERROR_INITIALIZATION_FAILED;
            const auto card = readCard(drmFd);
            // Only the per-GPU rule demands DRM master; under the per-display rule any open
            // descriptor of a readable card will do.
            if (!card || (instance.displayAcquisition() == AcquisitionRule::PerGpu &&
                          !descriptorIsMaster(drmFd)))
                return VK_ERROR_INITIALIZATION_FAILED;
            // Under the per-GPU rule a successful call hands the descriptor over to the directory;
            // after a failure it is still the caller's.
            return instance.displays().acquire(physicalDevice, card->path, display, drmFd);
        },
        [] {});
}

VKAPI_ATTR VkResult VKAPI_CALL ReleaseDisplayEXT(VkPhysicalDevice physicalDevice,
                                                 VkDisplayKHR display) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::ReleaseDisplay,
        [&](InstanceState& instance) {
            if (!instance.displays().owns(display))
                return instance.next().releaseDisplay(physicalDevice, display);
            // The display was driven through the descriptor until now.
            const int descriptor = instance.displays().descriptorOf(display);
            // The result is ignored on purpose: a closed descriptor is counted and reported, but
            // the display is released all the same. Under the per-GPU rule descriptorOf gives -1
            // and the check is skipped.
            if (descriptor >= 0)
                descriptorOpen("vkReleaseDisplayEXT", descriptor);
            return instance.displays().release(physicalDevice, display);
        },
        [] {});
}

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceDisplayPropertiesKHR(
    VkPhysicalDevice physicalDevice, uint32_t* count, VkDisplayPropertiesKHR* properties) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::GetDisplayProperties,
        [&](InstanceState& instance) {
            // Displays from below and emulated ones are not mixed in one list: either the driver
            // answers or this layer does.
            if (displaysBelow(instance, physicalDevice))
                return instance.next().getDisplayProperties(physicalDevice, count, properties);
            // The list is a temporary, but the displayName pointers in it lead to strings the
            // directory keeps.
            return writeArray(instance.displays().properties(physicalDevice), count, properties);
        },
        [&] { *count = 0; });
}

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceDisplayProperties2KHR(
    VkPhysicalDevice physicalDevice, uint32_t* count, VkDisplayProperties2KHR* properties) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::GetDisplayProperties2,
        [&](InstanceState& instance) {
            if (displaysBelow(instance, physicalDevice))
                return instance.next().getDisplayProperties2(physicalDevice, count, properties);
            // The callable fills only the inner structure, so it leaves the sType and pNext the
            // caller set in each element alone.
            return writeExtensibleArray(
                instance.displays().properties(physicalDevice), count, properties,
                [](const VkDisplayPropertiesKHR& item, VkDisplayProperties2KHR& out) {
                    out.displayProperties = item;
                });
        },
        [&] { *count = 0; });
}

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceDisplayPlanePropertiesKHR(
    VkPhysicalDevice physicalDevice, uint32_t* count, VkDisplayPlanePropertiesKHR* properties) {
    // Resolves the instance itself and names no fault point, unlike the variant below.
    return guarded([&] {
        const auto instance = LayerRegistry::get().physicalDevices.require(physicalDevice);
        // A true answer also shows that the entry point called next is not null.
        if (displaysBelow(*instance, physicalDevice))
            return instance->next().getDisplayPlaneProperties(physicalDevice, count, properties);
        return writeArray(emulatedPlanes(*instance), count, properties);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceDisplayPlaneProperties2KHR(
    VkPhysicalDevice physicalDevice, uint32_t* count, VkDisplayPlaneProperties2KHR* properties) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::GetDisplayPlaneProperties2,
        [&](InstanceState& instance) {
            // The test uses the first version of the query, so both variants take the same way for
            // a GPU.
            if (displaysBelow(instance, physicalDevice))
                return instance.next().getDisplayPlaneProperties2(physicalDevice, count,
                                                                  properties);
            // The planes are the same as in the first variant, wrapped in the extensible
            // structure.
            return writeExtensibleArray(
                emulatedPlanes(instance), count, properties,
                [](const VkDisplayPlanePropertiesKHR& item, VkDisplayPlaneProperties2KHR& out) {
                    out.displayPlaneProperties = item;
                });
        },
        [&] { *count = 0; });
}

VKAPI_ATTR VkResult VKAPI_CALL GetDisplayPlaneSupportedDisplaysKHR(VkPhysicalDevice physicalDevice,
                                                                   uint32_t planeIndex,
                                                                   uint32_t* count,
                                                                   VkDisplayKHR* displays) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::GetDisplayPlaneSupportedDisplays,
        [&](InstanceState& instance) {
            if (displaysBelow(instance, physicalDevice))
                return instance.next().getDisplayPlaneSupportedDisplays(physicalDevice, planeIndex,
                                                                        count, displays);
            // Every emulated plane can show every display of its GPU.
            std::vector<VkDisplayKHR> supported;
            // An index past the last plane gives an empty list rather than an error of its own.
            if (planeIndex < instance.displayPlanes()) {
                // Only displays already handed out by GetDrmDisplayEXT are known, so before the
                // first such call the list is empty.
                for (const auto& properties : instance.displays().properties(physicalDevice))
                    supported.push_back(properties.display);
            }
            return writeArray(supported, count, displays);
        },
        [&] { *count = 0; });
}

VKAPI_ATTR VkResult VKAPI_CALL GetDisplayModePropertiesKHR(VkPhysicalDevice physicalDevice,
                                                           VkDisplayKHR display, uint32_t* count,
                                                           VkDisplayModePropertiesKHR* properties) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::GetDisplayModeProperties,
        [&](InstanceState& instance) {
            // A display this layer did not make can only come from below, so the handle decides
            // without a query for planes.
            if (!instance.displays().owns(display))
                return instance.next().getDisplayModeProperties(physicalDevice, display, count,
                                                                properties);
            // Listing also creates the mode handles that the capability and surface calls resolve
            // later.
            return writeArray(instance.displays().modes(display), count, properties);
        },
        [&] { *count = 0; });
}

VKAPI_ATTR VkResult VKAPI_CALL
GetDisplayModeProperties2KHR(VkPhysicalDevice physicalDevice, VkDisplayKHR display, uint32_t* count,
                             VkDisplayModeProperties2KHR* properties) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::GetDisplayModeProperties2,
        [&](InstanceState& instance) {
            if (!instance.displays().owns(display))
                return instance.next().getDisplayModeProperties2(physicalDevice, display, count,
                                                                 properties);
            // Gives the same mode handles as the first variant, because the directory finds a
            // known description again instead of making a new handle.
            return writeExtensibleArray(
                instance.displays().modes(display), count, properties,
                [](const VkDisplayModePropertiesKHR& item, VkDisplayModeProperties2KHR& out) {
                    out.displayModeProperties = item;
                });
        },
        [&] { *count = 0; });
}

VKAPI_ATTR VkResult VKAPI_CALL
GetDisplayPlaneCapabilitiesKHR(VkPhysicalDevice physicalDevice, VkDisplayModeKHR mode,
                               uint32_t planeIndex, VkDisplayPlaneCapabilitiesKHR* capabilities) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::GetDisplayPlaneCapabilities,
        [&](InstanceState& instance) {
            // The mode carries its display's data with it, so no display handle is needed; the
            // extent comes from the mode as it was handed out.
            const auto view = instance.displays().mode(mode);
            if (!view)
                return instance.next().getDisplayPlaneCapabilities(physicalDevice, mode, planeIndex,
                                                                   capabilities);
            // The same bound as in createPlaneSurface, so a plane refused here is refused for a
            // surface as well.
            if (planeIndex >= instance.displayPlanes())
                return VK_ERROR_INITIALIZATION_FAILED;
            *capabilities = planeCapabilities(view->extent);
            return VK_SUCCESS;
        },
        [] {});
}

VKAPI_ATTR VkResult VKAPI_CALL
GetDisplayPlaneCapabilities2KHR(VkPhysicalDevice physicalDevice, const VkDisplayPlaneInfo2KHR* info,
                                VkDisplayPlaneCapabilities2KHR* capabilities) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::GetDisplayPlaneCapabilities2,
        [&](InstanceState& instance) {
            // Mode and plane arrive inside `info` here, which goes down whole, with its pNext
            // chain, when the mode is not this layer's.
            const auto view = instance.displays().mode(info->mode);
            if (!view)
                return instance.next().getDisplayPlaneCapabilities2(physicalDevice, info,
                                                                    capabilities);
            if (info->planeIndex >= instance.displayPlanes())
                return VK_ERROR_INITIALIZATION_FAILED;
            // Assigns the inner member only, which leaves the caller's sType and pNext as they
            // were.
            capabilities->capabilities = planeCapabilities(view->extent);
            return VK_SUCCESS;
        },
        [] {});
}

VKAPI_ATTR VkResult VKAPI_CALL CreateDisplayModeKHR(VkPhysicalDevice physicalDevice,
                                                    VkDisplayKHR display,
                                                    const VkDisplayModeCreateInfoKHR* info,
                                                    const VkAllocationCallbacks* allocator,
                                                    VkDisplayModeKHR* mode) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::CreateDisplayMode,
        [&](InstanceState& instance) {
            // The display decides the way, as there is no mode handle yet.
            if (!instance.displays().owns(display))
                return instance.next().createDisplayMode(physicalDevice, display, info, allocator,
                                                         mode);
            *mode = instance.displays().modeWith(display, info->parameters);
            // No new mode comes into being: the parameters have to match one the connector lists,
            // whose handle is returned. If it lists 1920x1080 at 60000 only, a request for 50000
            // fails with a null handle.
            return *mode != VK_NULL_HANDLE ? VK_SUCCESS : VK_ERROR_INITIALIZATION_FAILED;
        },
        [&] { *mode = VK_NULL_HANDLE; });
}

VKAPI_ATTR VkResult VKAPI_CALL
CreateDisplayPlaneSurfaceKHR(VkInstance instance, const VkDisplaySurfaceCreateInfoKHR* info,
                             const VkAllocationCallbacks* allocator, VkSurfaceKHR* surface) {
    return guarded([&] {
        // The call brings a VkInstance and no physical device, so the state is looked up among the
        // instances and the fault is counted by hand.
        const auto state = LayerRegistry::get().instances.require(instance);
        return callWithInjected(
            state->faults()->count(FaultEntryPoint::CreateDisplayPlaneSurface),
            [&] { return createPlaneSurface(*state, *info, allocator, surface); },
            [&] { *surface = VK_NULL_HANDLE; });
    });
}

VKAPI_ATTR void VKAPI_CALL DestroySurfaceKHR(VkInstance instance, VkSurfaceKHR surface,
                                             const VkAllocationCallbacks* allocator) {
    Tesk::guardCApi([&] {
        const auto state = LayerRegistry::get().instances.require(instance);
        // take tests and removes in one step, so two calls cannot both claim the surface. Whatever
        // is not this layer's goes down, including a null handle, which Vulkan allows here.
        if (!state->displaySurfaces().take(surface))
            state->next().destroySurface(instance, surface, allocator);
    });
}

} // namespace TeskVulkanLayer
