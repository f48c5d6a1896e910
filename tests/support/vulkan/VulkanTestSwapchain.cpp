/*
 * Creates a swapchain that fits both the surface and the requested settings, and acquires and
 * presents its images. The surface is queried first, small helpers turn the answers into the
 * create info, and the values chosen are kept in members. One semaphore per image then links
 * rendering to presenting: the frame's submission signals it and present() waits on it. Set-up
 * failures throw after cleaning up, while acquiring and presenting return their result, so a
 * caller sees an out-of-date or suboptimal swapchain itself.
 */
#include "VulkanTestSwapchain.h"

#include "VulkanTestDevice.h"
#include "VulkanTestEnumerate.h"

#include <algorithm>

namespace TeskTest {
namespace {

// Long enough for any software frame, short enough that a stuck acquire
// fails the test instead of hanging it.
constexpr uint64_t acquireTimeoutNs = 5'000'000'000;

// Transfer destination is what vkCmdClearColorImage needs from the image.
constexpr VkImageUsageFlags imageUsage =
    VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;

VkSurfaceFormatKHR chooseFormat(const std::vector<VkSurfaceFormatKHR>& formats) {
    if (formats.empty())
        throw VulkanTestError("vkGetPhysicalDeviceSurfaceFormatsKHR (no formats)",
                              VK_ERROR_FORMAT_NOT_SUPPORTED);
    // A UNORM format stores a clear value without sRGB encoding, so a channel of 0x33 reads back
    // as 0x33. Without one the surface's first format is used.
    auto unorm = std::ranges::find_if(formats, [](const VkSurfaceFormatKHR& format) {
        return format.format == VK_FORMAT_B8G8R8A8_UNORM;
    });
    return unorm != formats.end() ? *unorm : formats.front();
}

VkSurfaceFormatKHR queryFormat(VkPhysicalDevice device, VkSurfaceKHR surface) {
    return chooseFormat(enumerateVk<VkSurfaceFormatKHR>(
        "vkGetPhysicalDeviceSurfaceFormatsKHR", [&](uint32_t* count, VkSurfaceFormatKHR* items) {
            return vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface, count, items);
        }));
}

// The wanted mode if the surface offers it; FIFO is always there.
VkPresentModeKHR queryPresentMode(VkPhysicalDevice device, VkSurfaceKHR surface,
                                  VkPresentModeKHR wanted) {
    auto modes = enumerateVk<VkPresentModeKHR>(
        "vkGetPhysicalDeviceSurfacePresentModesKHR", [&](uint32_t* count, VkPresentModeKHR* items) {
            return vkGetPhysicalDeviceSurfacePresentModesKHR(device, surface, count, items);
        });
    return std::ranges::find(modes, wanted) != modes.end() ? wanted : VK_PRESENT_MODE_FIFO_KHR;
}

VkExtent2D chooseExtent(const VkSurfaceCapabilitiesKHR& capabilities, VkExtent2D wanted) {
    // A Wayland surface leaves the size to the swapchain.
    if (capabilities.currentExtent.width != UINT32_MAX)
        return capabilities.currentExtent;
    // The wanted size is forced into the allowed range, each side on its own. A wish of 0 x 5000
    // with limits of 1 to 4096 becomes 1 x 4096.
    return {std::clamp(wanted.width, capabilities.minImageExtent.width,
                       capabilities.maxImageExtent.width),
            std::clamp(wanted.height, capabilities.minImageExtent.height,
                       capabilities.maxImageExtent.height)};
}

// One image more than the minimum, so that a frame abandoned after its
// acquire does not leave the next acquire without an image.
uint32_t chooseImageCount(const VkSurfaceCapabilitiesKHR& capabilities) {
    // A maximum of 0 means no limit. A minimum of 2 without a limit gives 3, while a minimum and
    // maximum of 3 give 3, since going over the maximum is invalid.
    uint32_t count = capabilities.minImageCount + 1;
    return capabilities.maxImageCount ? std::min(count, capabilities.maxImageCount) : count;
}

VkCompositeAlphaFlagBitsKHR chooseCompositeAlpha(const VkSurfaceCapabilitiesKHR& capabilities) {
    // The create info takes exactly one bit. When opaque is not offered, a mask and its two's
    // complement share only their lowest set bit: binary 1100 gives 0100.
    VkCompositeAlphaFlagsKHR supported = capabilities.supportedCompositeAlpha;
    if (supported & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
        return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // Lowest supported bit.
    return static_cast<VkCompositeAlphaFlagBitsKHR>(supported & (~supported + 1));
}

} // namespace

VulkanTestSwapchain::VulkanTestSwapchain(const VulkanTestDevice& device, VkSurfaceKHR surface,
                                         const SwapchainSettings& settings,
                                         VkSwapchainKHR oldSwapchain)
    : device_(device) {
    // create() may succeed and a semaphore fail afterwards. The destructor does not run in that
    // case, so the swapchain is released here.
    try {
        create(surface, settings, oldSwapchain);
        createImageSemaphores();
    } catch (...) {
        destroy();
        throw;
    }
}

VulkanTestSwapchain::~VulkanTestSwapchain() {
    destroy();
}

void VulkanTestSwapchain::destroy() {
    // Holds just the semaphores made so far, and a null swapchain is ignored, so this also suits a
    // half-built object. Nothing may still be using either of them.
    for (VkSemaphore semaphore : rendered_)
        vkDestroySemaphore(device_.handle(), semaphore, nullptr);
    vkDestroySwapchainKHR(device_.handle(), swapchain_, nullptr);
}

VkResult VulkanTestSwapchain::acquire(VkSemaphore acquired, uint32_t& index) const {
    // Passes the result on unchanged. The index is meaningful only if an image was acquired, which
    // is so for VK_SUCCESS and VK_SUBOPTIMAL_KHR but not for VK_TIMEOUT.
    return vkAcquireNextImageKHR(device_.handle(), swapchain_, acquireTimeoutNs, acquired,
                                 VK_NULL_HANDLE, &index);
}

VkResult VulkanTestSwapchain::present(uint32_t index, uint64_t presentId) const {
    // Tags the present with the number that waitForPresent() later waits for. Within one
    // swapchain, nonzero ids must keep increasing.
    VkPresentIdKHR id{};
    id.sType = VK_STRUCTURE_TYPE_PRESENT_ID_KHR;
    id.swapchainCount = 1;
    id.pPresentIds = &presentId;
    VkPresentInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    info.pNext = &id;
    info.waitSemaphoreCount = 1;
    // Chosen by image, not by frame slot. A finished frame does not prove that its present has
    // consumed the semaphore, but acquiring the same image again does, so only then is it reused.
    info.pWaitSemaphores = &rendered_[index];
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &index;
    return vkQueuePresentKHR(device_.queue(), &info);
}

void VulkanTestSwapchain::create(VkSurfaceKHR surface, const SwapchainSettings& settings,
                                 VkSwapchainKHR oldSwapchain) {
    VkPhysicalDevice physical = device_.physicalDevice();
    VkSurfaceCapabilitiesKHR capabilities{};
    requireVkSuccess(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface, &capabilities),
                     "vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
    // Both usage bits must be supported; comparing with the full mask rejects a surface that has
    // just one.
    if ((capabilities.supportedUsageFlags & imageUsage) != imageUsage)
        throw VulkanTestError("swapchain image usage", VK_ERROR_FEATURE_NOT_PRESENT);
    format_ = queryFormat(physical, surface);
    presentMode_ = queryPresentMode(physical, surface, settings.presentMode);
    extent_ = chooseExtent(capabilities, settings.extent);

    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = surface;
    // Only a lower bound: the driver may create more images, so the real number is read back
    // afterwards.
    info.minImageCount = chooseImageCount(capabilities);
    info.imageFormat = format_.format;
    info.imageColorSpace = format_.colorSpace;
    info.imageExtent = extent_;
    info.imageArrayLayers = 1;
    info.imageUsage = imageUsage;
    // A single queue family both draws and presents, so the images never change hands.
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = capabilities.currentTransform;
    info.compositeAlpha = chooseCompositeAlpha(capabilities);
    info.presentMode = presentMode_;
    info.clipped = VK_TRUE;
    // May be null. Otherwise the old swapchain is retired by this call, even if creation fails,
    // and its owner still has to destroy it.
    info.oldSwapchain = oldSwapchain;
    requireVkSuccess(vkCreateSwapchainKHR(device_.handle(), &info, nullptr, &swapchain_),
                     "vkCreateSwapchainKHR");
}

void VulkanTestSwapchain::createImageSemaphores() {
    images_ = enumerateVk<VkImage>("vkGetSwapchainImagesKHR", [&](uint32_t* count, VkImage* items) {
        return vkGetSwapchainImagesKHR(device_.handle(), swapchain_, count, items);
    });
    // Filled in the order of images_, so that an acquired index picks the matching semaphore. Each
    // one is stored as soon as it exists, which lets destroy() find it if a later one fails.
    for (size_t i = 0; i < images_.size(); ++i)
        rendered_.push_back(device_.createSemaphore());
}

} // namespace TeskTest
