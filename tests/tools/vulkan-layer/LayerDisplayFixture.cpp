/*
 * Wraps the direct-display calls of Vulkan so that display tests can find a display, take it, read
 * its modes and planes and put a surface on it. createDisplayInstance comes first, since it
 * enables the extensions the other calls belong to. A test then usually gets a display by card and
 * connector, acquires it, picks a mode and makes a plane surface. The wrappers return the VkResult
 * or the list as it comes and leave the checks to the test.
 */
#include "LayerDisplayFixture.h"

#include "VkStructure.h"
#include "tests/support/vulkan/VulkanTestEnumerate.h"

namespace TeskVulkanLayer {

// These names are added to the Wayland surface extensions that createInstance enables itself.
// Several build on one another: acquiring a DRM display needs direct mode, which needs
// VK_KHR_display.
VkResult LayerDisplayFixture::createDisplayInstance(const std::string& faults) {
    return createInstance(faults,
                          {VK_KHR_DISPLAY_EXTENSION_NAME, VK_EXT_DIRECT_MODE_DISPLAY_EXTENSION_NAME,
                           VK_EXT_ACQUIRE_DRM_DISPLAY_EXTENSION_NAME,
                           VK_KHR_GET_DISPLAY_PROPERTIES_2_EXTENSION_NAME,
                           VK_KHR_GET_SURFACE_CAPABILITIES_2_EXTENSION_NAME});
}

// The loader does not export the EXT display functions, so they are looked up by name on the
// current instance at each call. A missing one throws, for example "no vkReleaseDisplayEXT",
// rather than being called through null. The definition can stay here because the template is
// private and used only by the wrappers below.
template <class Function>
Function LayerDisplayFixture::instanceFunction(const char* name) const {
    const auto function = reinterpret_cast<Function>(vkGetInstanceProcAddr(instance(), name));
    if (!function)
        throw std::runtime_error(std::string("no ") + name);
    return function;
}

// A null `device` means the first physical device; a test can pass another one to ask for the
// display there.
VkResult LayerDisplayFixture::getDrmDisplay(int card, uint32_t connectorId, VkDisplayKHR* display,
                                            VkPhysicalDevice device) const {
    return instanceFunction<PFN_vkGetDrmDisplayEXT>("vkGetDrmDisplayEXT")(
        device ? device : physicalDevice(), card, connectorId, display);
}

VkResult LayerDisplayFixture::acquireDrmDisplay(int card, VkDisplayKHR display) const {
    return instanceFunction<PFN_vkAcquireDrmDisplayEXT>("vkAcquireDrmDisplayEXT")(physicalDevice(),
                                                                                  card, display);
}

VkResult LayerDisplayFixture::releaseDisplay(VkDisplayKHR display) const {
    return instanceFunction<PFN_vkReleaseDisplayEXT>("vkReleaseDisplayEXT")(physicalDevice(),
                                                                            display);
}

VkResult LayerDisplayFixture::createDisplayMode(VkDisplayKHR display,
                                                VkDisplayModeParametersKHR parameters,
                                                VkDisplayModeKHR* mode) const {
    // The refresh rate in `parameters` is in thousandths of a hertz, so 60000 stands for 60 Hz.
    // Vulkan has no call to destroy a mode, so the caller has nothing to release.
    auto info =
        vkStructure<VkDisplayModeCreateInfoKHR>(VK_STRUCTURE_TYPE_DISPLAY_MODE_CREATE_INFO_KHR);
    info.parameters = parameters;
    return vkCreateDisplayModeKHR(physicalDevice(), display, &info, nullptr, mode);
}

std::vector<VkDisplayPropertiesKHR> LayerDisplayFixture::displayProperties() const {
    return TeskTest::enumerateVk<VkDisplayPropertiesKHR>(
        "vkGetPhysicalDeviceDisplayPropertiesKHR",
        [this](uint32_t* count, VkDisplayPropertiesKHR* items) {
            return vkGetPhysicalDeviceDisplayPropertiesKHR(physicalDevice(), count, items);
        });
}

std::vector<VkDisplayModePropertiesKHR>
LayerDisplayFixture::modeProperties(VkDisplayKHR display) const {
    return TeskTest::enumerateVk<VkDisplayModePropertiesKHR>(
        "vkGetDisplayModePropertiesKHR", [&](uint32_t* count, VkDisplayModePropertiesKHR* items) {
            return vkGetDisplayModePropertiesKHR(physicalDevice(), display, count, items);
        });
}

// An entry's position in this list is the plane index that planeSupportedDisplays and
// createPlaneSurface take.
std::vector<VkDisplayPlanePropertiesKHR> LayerDisplayFixture::planeProperties() const {
    return TeskTest::enumerateVk<VkDisplayPlanePropertiesKHR>(
        "vkGetPhysicalDeviceDisplayPlanePropertiesKHR",
        [this](uint32_t* count, VkDisplayPlanePropertiesKHR* items) {
            return vkGetPhysicalDeviceDisplayPlanePropertiesKHR(physicalDevice(), count, items);
        });
}

std::vector<VkDisplayKHR> LayerDisplayFixture::planeSupportedDisplays(uint32_t plane) const {
    return TeskTest::enumerateVk<VkDisplayKHR>(
        "vkGetDisplayPlaneSupportedDisplaysKHR", [&](uint32_t* count, VkDisplayKHR* items) {
            return vkGetDisplayPlaneSupportedDisplaysKHR(physicalDevice(), plane, count, items);
        });
}

VkResult LayerDisplayFixture::createPlaneSurface(VkDisplayModeKHR mode, uint32_t plane,
                                                 VkExtent2D extent, VkSurfaceKHR* surface) const {
    auto info = vkStructure<VkDisplaySurfaceCreateInfoKHR>(
        VK_STRUCTURE_TYPE_DISPLAY_SURFACE_CREATE_INFO_KHR);
    info.displayMode = mode;
    info.planeIndex = plane;
    // Plane 1 gets stack index 1, and so on.
    info.planeStackIndex = plane;
    info.transform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    // Vulkan reads this value only in the global alpha mode, so it has no effect with the opaque
    // mode below.
    info.globalAlpha = 1.0f;
    info.alphaMode = VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR;
    info.imageExtent = extent;
    // The surface is not recorded by the fixture: the caller destroys it before the instance is
    // closed.
    return vkCreateDisplayPlaneSurfaceKHR(instance(), &info, nullptr, surface);
}

} // namespace TeskVulkanLayer
