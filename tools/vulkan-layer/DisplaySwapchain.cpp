/*
 * Runs a swapchain whose images are ordinary linear images in mapped host memory. create must
 * succeed first: it checks the request, makes the fence and fills images_. After that acquire
 * marks an image as held and signals the caller's objects, and present waits on the queue, clears
 * the mark and has the display write the mapped pixels out. The held flags, next_ and the single
 * fence_ are shared by these calls and guarded by mutex_, which create and the destructor do not
 * take.
 */
#include "tools/vulkan-layer/DisplaySwapchain.h"

#include "tools/vulkan-layer/ArrayOutput.h"
#include "tools/vulkan-layer/DeviceState.h"
#include "tools/vulkan-layer/DisplaySurfaceQueries.h"
#include "tools/vulkan-layer/InstanceState.h"
#include "tools/vulkan-layer/ScanoutFiles.h"

#include <algorithm>
#include <stdexcept>

namespace TeskVulkanLayer {

DisplaySwapchain::DisplaySwapchain(DeviceState& device, const DisplaySurface& surface)
    : device_(device)
    , surface_(surface) {}

DisplaySwapchain::~DisplaySwapchain() {
    const auto& next = device_.next();
    const VkDevice device = device_.handle();
    // Also cleans up after a create that stopped halfway: handles that were never made are still
    // null, and Vulkan ignores null in destroy and free calls. Freeing the memory also ends its
    // mapping, so there is no separate unmap.
    for (const auto& image : images_) {
        next.destroyImage(device, image.image, nullptr);
        next.freeMemory(device, image.memory, nullptr);
    }
    if (fence_)
        next.destroyFence(device, fence_, nullptr);
}

uint32_t DisplaySwapchain::hostMemoryType(uint32_t allowedTypes) const {
    VkPhysicalDeviceMemoryProperties properties{};
    device_.instance().next().getMemoryProperties(surface_.device, &properties);
    // Coherent memory lets the CPU read finished pixels without invalidating the mapped range
    // first, and nothing here does invalidate it.
    constexpr VkMemoryPropertyFlags wanted =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    for (uint32_t i = 0; i < properties.memoryTypeCount; ++i) {
        // Bit i of allowedTypes stands for memory type i: with 0b101, types 0 and 2 are considered
        // and type 1 is skipped. The first match wins, and both wanted flags must be present.
        if ((allowedTypes & (1u << i)) &&
            (properties.memoryTypes[i].propertyFlags & wanted) == wanted)
            return i;
    }
    throw std::runtime_error("no host-visible memory for a display image");
}

// Fills the image in place, step by step, and stops at the first failure. Handles made so far stay
// in the record, where the destructor finds them; this also holds when hostMemoryType throws.
VkResult DisplaySwapchain::createImage(const VkSwapchainCreateInfoKHR& info, Image& image) {
    const auto& next = device_.next();
    const VkDevice device = device_.handle();
    VkImageCreateInfo imageInfo{};
    imageInfo.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = info.imageFormat;
    imageInfo.extent = {info.imageExtent.width, info.imageExtent.height, 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = info.imageArrayLayers;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    // Linear tiling keeps pixels in plain rows that the CPU can read, and the subresource layout
    // query below depends on it.
    imageInfo.tiling = VK_IMAGE_TILING_LINEAR;
    imageInfo.usage = info.imageUsage;
    imageInfo.sharingMode = info.imageSharingMode;
    imageInfo.queueFamilyIndexCount = info.queueFamilyIndexCount;
    imageInfo.pQueueFamilyIndices = info.pQueueFamilyIndices;
    imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkResult result = next.createImage(device, &imageInfo, nullptr, &image.image);
    if (result != VK_SUCCESS)
        return result;
    VkMemoryRequirements requirements{};
    next.getImageMemoryRequirements(device, image.image, &requirements);
    VkMemoryAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocation.allocationSize = requirements.size;
    allocation.memoryTypeIndex = hostMemoryType(requirements.memoryTypeBits);
    result = next.allocateMemory(device, &allocation, nullptr, &image.memory);
    if (result == VK_SUCCESS)
        result = next.bindImageMemory(device, image.image, image.memory, 0);
    void* mapped = nullptr;
    // The mapping is made once and kept for the image's lifetime, so each present reads through
    // the same pointer.
    if (result == VK_SUCCESS)
        result = next.mapMemory(device, image.memory, 0, VK_WHOLE_SIZE, 0, &mapped);
    image.pixels = static_cast<const uint8_t*>(mapped);
    const VkImageSubresource colour{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
    // The driver may pad rows or start them at an offset, so writePicture uses this layout and
    // does not assume width times four.
    if (result == VK_SUCCESS)
        next.getImageSubresourceLayout(device, image.image, &colour, &image.layout);
    return result;
}

bool DisplaySwapchain::fitsSurface(const VkSwapchainCreateInfoKHR& info) const {
    const auto formats = displaySurfaceFormats();
    const bool offered = std::any_of(formats.begin(), formats.end(), [&](const auto& format) {
        return format.format == info.imageFormat;
    });
    // The size must match exactly because writePicture reads surface_.extent, not the requested
    // extent: on a 1920x1080 surface, a 1280x720 request is refused.
    return offered && info.imageExtent.width == surface_.extent.width &&
           info.imageExtent.height == surface_.extent.height;
}

VkResult DisplaySwapchain::create(const VkSwapchainCreateInfoKHR& info) {
    // The validation layer below never sees this swapchain: what reading
    // the pictures relies on (four bytes a pixel, the surface's size) is
    // checked here.
    if (!fitsSurface(info))
        return VK_ERROR_INITIALIZATION_FAILED;
    format_ = info.imageFormat;
    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkResult result = device_.next().createFence(device_.handle(), &fenceInfo, nullptr, &fence_);
    // At least two images are made, matching the reported minimum: a request for 1 gives 2, a
    // request for 3 gives 3.
    const uint32_t count = std::max(info.minImageCount, 2u);
    // The record joins images_ before createImage runs, so a partly made image is still owned by
    // the swapchain. A failed fence skips the loop altogether.
    for (uint32_t i = 0; i < count && result == VK_SUCCESS; ++i)
        result = createImage(info, images_.emplace_back());
    return result;
}

VkResult DisplaySwapchain::images(uint32_t* count, VkImage* out) const {
    std::lock_guard lock(mutex_);
    std::vector<VkImage> handles;
    for (const auto& image : images_)
        handles.push_back(image.image);
    return writeArray(handles, count, out);
}

VkResult DisplaySwapchain::acquire(VkQueue queue, uint64_t timeout, VkSemaphore semaphore,
                                   VkFence fence, uint32_t* index) {
    std::lock_guard lock(mutex_);
    const auto count = static_cast<uint32_t>(images_.size());
    for (uint32_t step = 0; step < count; ++step) {
        // Searches round-robin from next_: with 3 images and next_ at 2 the order is 2, 0, 1. If 2
        // is held, 0 is handed out and next_ becomes 1.
        const uint32_t candidate = (next_ + step) % count;
        if (images_[candidate].held)
            continue;
        VkSubmitInfo signal{};
        signal.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        // A null semaphore gives a count of 0, so the pointer below is not read.
        signal.signalSemaphoreCount = semaphore ? 1 : 0;
        signal.pSignalSemaphores = &semaphore;
        const VkResult result = device_.next().queueSubmit(queue, 1, &signal, fence);
        if (result != VK_SUCCESS)
            return result;
        // Marked only after the submission succeeded; a failed one leaves the image free and
        // *index unwritten.
        images_[candidate].held = true;
        next_ = (candidate + 1) % count;
        *index = candidate;
        return VK_SUCCESS;
    }
    // The call does not block: the timeout only selects which code is returned.
    return timeout == 0 ? VK_NOT_READY : VK_TIMEOUT;
}

VkResult DisplaySwapchain::waitFor(VkQueue queue, std::span<const VkSemaphore> waits) {
    // Vulkan reads one stage mask for each wait semaphore, so this array must be as long as waits.
    const std::vector<VkPipelineStageFlags> stages(waits.size(),
                                                   VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    VkSubmitInfo wait{};
    wait.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    wait.waitSemaphoreCount = static_cast<uint32_t>(waits.size());
    wait.pWaitSemaphores = waits.data();
    wait.pWaitDstStageMask = stages.data();
    const auto& next = device_.next();
    // The fence signals once the semaphores have and earlier work on this queue is complete, so
    // even with no semaphores the wait covers frames submitted here before.
    VkResult result = next.queueSubmit(queue, 1, &wait, fence_);
    if (result == VK_SUCCESS)
        result = next.waitForFences(device_.handle(), 1, &fence_, VK_TRUE, UINT64_MAX);
    // A fence must be unsignalled when submitted, so it is reset for the next present. One fence
    // is enough because present holds mutex_ throughout.
    if (result == VK_SUCCESS)
        result = next.resetFences(device_.handle(), 1, &fence_);
    return result;
}

VkResult DisplaySwapchain::present(VkQueue queue, uint32_t index,
                                   std::span<const VkSemaphore> waits) {
    std::lock_guard lock(mutex_);
    // Refuses an index out of range or an image not currently acquired, before anything is
    // submitted, so the semaphores are not waited on.
    if (index >= images_.size() || !images_[index].held)
        return VK_ERROR_OUT_OF_DATE_KHR;
    const VkResult result = waitFor(queue, waits);
    // The image is given back even if the wait failed. On success, acquire still cannot hand it
    // out before the picture is written, since mutex_ stays locked until return.
    images_[index].held = false;
    if (result != VK_SUCCESS)
        return result;
    const bool shown = device_.instance().displays().show(
        surface_.display, surface_.planeIndex,
        [&](const std::filesystem::path& path) { writePicture(images_[index], path); });
    return shown ? VK_SUCCESS : VK_ERROR_SURFACE_LOST_KHR;
}

void DisplaySwapchain::writePicture(const Image& image, const std::filesystem::path& path) const {
    // The UNORM and SRGB variants share a byte order, so only the channel order matters; the other
    // accepted formats are RGBA.
    const bool bgra = format_ == VK_FORMAT_B8G8R8A8_UNORM || format_ == VK_FORMAT_B8G8R8A8_SRGB;
    writeScanoutPicture(path, image.pixels, image.layout.offset, image.layout.rowPitch,
                        surface_.extent, bgra);
}

} // namespace TeskVulkanLayer
