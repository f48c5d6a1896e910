/*
 * Chooses a physical device that can show frames on the given surface and creates a logical device
 * with one queue on it. Selection stores the physical device and queue family, and creation reads
 * both, so the order in the constructor matters. Extensions and queue families are checked
 * beforehand, while features are simply requested, so a device without one of them makes creation
 * fail. Failures leave the constructor as exceptions; waiting for a present returns its result to
 * the caller instead.
 */
#include "VulkanTestDevice.h"

#include "VulkanTestEnumerate.h"
#include "VulkanTestError.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace TeskTest {
namespace {

// Used both to filter the candidates and to create the device, so the two cannot disagree.
constexpr std::array requiredExtensions{VK_KHR_SWAPCHAIN_EXTENSION_NAME,
                                        VK_KHR_PRESENT_ID_EXTENSION_NAME,
                                        VK_KHR_PRESENT_WAIT_EXTENSION_NAME};

bool offersRequiredExtensions(VkPhysicalDevice device) {
    auto offered = enumerateVk<VkExtensionProperties>(
        "vkEnumerateDeviceExtensionProperties", [&](uint32_t* count, VkExtensionProperties* items) {
            return vkEnumerateDeviceExtensionProperties(device, nullptr, count, items);
        });
    // Every required name must match an offered one exactly; a single missing one rules the device
    // out.
    return std::ranges::all_of(requiredExtensions, [&](const char* name) {
        return std::ranges::any_of(offered, [&](const VkExtensionProperties& extension) {
            return std::strcmp(extension.extensionName, name) == 0;
        });
    });
}

// A queue family that draws and presents to the surface, if the device has
// one. A failed support query is the test's business: it throws.
std::optional<uint32_t> presentingQueueFamily(VkPhysicalDevice device, VkSurfaceKHR surface) {
    // The first call only fetches the count, the second fills the vector sized from it.
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, families.data());
    for (uint32_t family = 0; family < count; ++family) {
        VkBool32 presents = VK_FALSE;
        requireVkSuccess(vkGetPhysicalDeviceSurfaceSupportKHR(device, family, surface, &presents),
                         "vkGetPhysicalDeviceSurfaceSupportKHR");
        // One family must do both, because the device gets a single queue. If family 0 only draws
        // and family 1 draws and presents, 1 is returned.
        if (presents && (families[family].queueFlags & VK_QUEUE_GRAPHICS_BIT))
            return family;
    }
    return std::nullopt;
}

std::vector<VkPhysicalDevice> physicalDevices(VkInstance instance) {
    return enumerateVk<VkPhysicalDevice>(
        "vkEnumeratePhysicalDevices", [&](uint32_t* count, VkPhysicalDevice* items) {
            return vkEnumeratePhysicalDevices(instance, count, items);
        });
}

// The features a test device is created with, as one pNext chain. It points
// into itself, so it is neither copied nor moved.
struct RequiredFeatures {
    // Links the structures back to front: presentWait points to presentId, that to vulkan13, and
    // that to vulkan12. A new structure must be linked in as well, or the driver never sees it.
    RequiredFeatures() {
        vulkan12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
        vulkan12.timelineSemaphore = VK_TRUE;
        vulkan13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
        vulkan13.pNext = &vulkan12;
        vulkan13.synchronization2 = VK_TRUE;
        presentId.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR;
        presentId.pNext = &vulkan13;
        presentId.presentId = VK_TRUE;
        presentWait.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR;
        presentWait.pNext = &presentId;
        presentWait.presentWait = VK_TRUE;
    }
    RequiredFeatures(const RequiredFeatures&) = delete;
    RequiredFeatures& operator=(const RequiredFeatures&) = delete;

    // The head of the chain. The pointer is valid only while this object lives.
    const void* chain() const { return &presentWait; }

    VkPhysicalDeviceVulkan12Features vulkan12{};
    VkPhysicalDeviceVulkan13Features vulkan13{};
    VkPhysicalDevicePresentIdFeaturesKHR presentId{};
    VkPhysicalDevicePresentWaitFeaturesKHR presentWait{};
};

} // namespace

VulkanTestDevice::VulkanTestDevice(VkInstance instance, VkSurfaceKHR surface) {
    pickPhysicalDevice(instance, surface);
    createDevice();
}

VulkanTestDevice::~VulkanTestDevice() {
    // The device may only be destroyed once its queue has finished, and after the objects created
    // from it, so swapchains and semaphores must be gone by then. A constructor that threw never
    // gets here, so the handle is not null.
    vkDeviceWaitIdle(device_);
    vkDestroyDevice(device_, nullptr);
}

// Without type info the chain is empty and Vulkan makes a binary semaphore. The caller owns the
// result and must destroy it before the device.
VkSemaphore VulkanTestDevice::createSemaphore(const void* typeInfo) const {
    VkSemaphoreCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    info.pNext = typeInfo;
    VkSemaphore semaphore = VK_NULL_HANDLE;
    requireVkSuccess(vkCreateSemaphore(device_, &info, nullptr, &semaphore), "vkCreateSemaphore");
    return semaphore;
}

VkResult VulkanTestDevice::waitForPresent(VkSwapchainKHR swapchain, uint64_t presentId,
                                          uint64_t timeoutNs) const {
    return waitForPresent_(device_, swapchain, presentId, timeoutNs);
}

void VulkanTestDevice::pickPhysicalDevice(VkInstance instance, VkSurfaceKHR surface) {
    // The first match in the order Vulkan lists the devices wins. Checking the extensions first
    // means the surface is queried only for devices that could be used.
    for (VkPhysicalDevice candidate : physicalDevices(instance)) {
        if (!offersRequiredExtensions(candidate))
            continue;
        if (auto family = presentingQueueFamily(candidate, surface)) {
            physicalDevice_ = candidate;
            queueFamily_ = *family;
            return;
        }
    }
    // Also reached when the instance lists no devices at all.
    throw VulkanTestError("choosing a device with present id and present wait",
                          VK_ERROR_EXTENSION_NOT_PRESENT);
}

void VulkanTestDevice::createDevice() {
    // The features, the priority and the queue info are only pointed to by the create info, so
    // they must stay alive until vkCreateDevice has returned.
    const RequiredFeatures features;
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = queueFamily_;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.pNext = features.chain();
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    info.enabledExtensionCount = static_cast<uint32_t>(requiredExtensions.size());
    info.ppEnabledExtensionNames = requiredExtensions.data();
    // The last step that can throw. A failure leaves no device behind, so the destructor, which
    // does not run then, is not missed.
    requireVkSuccess(vkCreateDevice(physicalDevice_, &info, nullptr, &device_), "vkCreateDevice");
    // Index 0 is the only queue requested from this family.
    vkGetDeviceQueue(device_, queueFamily_, 0, &queue_);
    // An extension command, fetched from the device itself, so this has to follow its creation
    // with VK_KHR_present_wait enabled.
    waitForPresent_ = reinterpret_cast<PFN_vkWaitForPresentKHR>(
        vkGetDeviceProcAddr(device_, "vkWaitForPresentKHR"));
}

} // namespace TeskTest
