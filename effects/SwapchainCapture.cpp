/*
 * Copies a swapchain image into a host-visible buffer and, once the GPU is done, into a vector of
 * RGBA bytes. The flags form a small state machine: request() sets pending_, record() turns it
 * into inFlight_, collect() turns that into ready_, and take() clears it. Between record() and
 * collect(), onFrameSubmitted() must supply the serial, or cancelUnsubmitted() must end the
 * capture. Failures free the buffer and leave a text in error_, which the next accepted request
 * clears.
 */
#include "effects/SwapchainCapture.h"

#include "renderer/DeviceMemory.h"
#include "renderer/ImageBarrier.h"
#include "renderer/VkStructure.h"

#include <cstring>
#include <utility>

namespace Vorel {
namespace {

bool isBgra(VkFormat format) {
    return format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB;
}

// Formats whose four bytes a pixel are R, G, B and A in some order this
// copy knows; a 10-bit format of the same size would come out in wrong
// colours.
bool isEightBitRgba(VkFormat format) {
    switch (format) {
    case VK_FORMAT_B8G8R8A8_UNORM:
    case VK_FORMAT_B8G8R8A8_SRGB:
    case VK_FORMAT_R8G8B8A8_UNORM:
    case VK_FORMAT_R8G8B8A8_SRGB:
    // A packed word with A in its top byte lies in memory as R, G, B, A on a little-endian host,
    // so these two formats are copied without a swap.
    case VK_FORMAT_A8B8G8R8_UNORM_PACK32:
    case VK_FORMAT_A8B8G8R8_SRGB_PACK32:
        return true;
    default:
        return false;
    }
}

// The mapped copy into R, G, B, A order in one pass over the bytes.
void copyAsRgba(const std::uint8_t* mapped, std::vector<std::uint8_t>& pixels, bool bgra) {
    if (!bgra) {
        std::memcpy(pixels.data(), mapped, pixels.size());
        return;
    }
    // Red and blue change places: the bytes 10, 20, 30, 255 in B, G, R, A order become 30, 20, 10,
    // 255. The i + 3 bound keeps the last step inside the vector.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i] = mapped[i + 2];
        pixels[i + 1] = mapped[i + 1];
        pixels[i + 2] = mapped[i];
        pixels[i + 3] = mapped[i + 3];
    }
}

} // namespace

SwapchainCapture::~SwapchainCapture() {
    // The null handle makes releaseStorage() use the device of the last record(), so that device
    // must still exist if a buffer is held here.
    shutdown(VK_NULL_HANDLE);
}

bool SwapchainCapture::request(bool available) {
    // A finished capture that nobody has taken also blocks a new one, so its pixels are not
    // overwritten.
    if (!available || !supported_ || pending_ || inFlight_ || ready_)
        return false;
    error_.clear();
    pending_ = true;
    return true;
}

bool SwapchainCapture::record(VkDevice device, VkPhysicalDevice physicalDevice,
                              VkCommandBuffer commandBuffer, VkImage image, VkExtent2D extent,
                              VkFormat format) {
    // Nothing requested is no error, so no text is set and the caller can try this on every frame.
    if (!pending_ || inFlight_)
        return false;
    // Stored before the first possible failure, because fail() releases the storage through
    // device_.
    device_ = device;
    if (!isEightBitRgba(format)) {
        fail("Screenshot capture does not support the swapchain format");
        return false;
    }
    // Widened before multiplying, as a 32-bit product could wrap: 1920 x 1080 gives 8294400 bytes,
    // but 32768 x 32768 x 4 is already 2^32.
    const VkDeviceSize bytes = VkDeviceSize{extent.width} * extent.height * 4;
    if (!createStorage(device, physicalDevice, bytes))
        return false;
    recordCopy(commandBuffer, image, extent);
    extent_ = extent;
    format_ = format;
    size_ = bytes;
    // Zero means recorded but not yet submitted; collect() waits for a real serial and
    // cancelUnsubmitted() acts on zero.
    serial_ = 0;
    pending_ = false;
    inFlight_ = true;
    ready_ = false;
    pixels_.clear();
    return true;
}

bool SwapchainCapture::createStorage(VkDevice device, VkPhysicalDevice physicalDevice,
                                     VkDeviceSize bytes) {
    auto info = vkStructure<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    info.size = bytes;
    info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(device, &info, nullptr, &buffer_) != VK_SUCCESS) {
        // The handle is undefined after a failed create, so it is nulled before fail() tries to
        // destroy it.
        buffer_ = VK_NULL_HANDLE;
        fail("Failed to create screenshot transfer buffer");
        return false;
    }
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device, buffer_, &requirements);
    // Coherent memory lets collect() read the mapping without invalidating it first.
    const auto type = DeviceMemory::findType(
        physicalDevice, requirements.memoryTypeBits,
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!type) {
        fail("No compatible screenshot transfer memory type");
        return false;
    }
    auto allocation = vkStructure<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    // The driver's size may be larger than the pixel bytes because of alignment, so the buffer's
    // own requirement is used.
    allocation.allocationSize = requirements.size;
    allocation.memoryTypeIndex = *type;
    if (vkAllocateMemory(device, &allocation, nullptr, &memory_) != VK_SUCCESS) {
        memory_ = VK_NULL_HANDLE;
        fail("Failed to allocate screenshot transfer memory");
        return false;
    }
    if (vkBindBufferMemory(device, buffer_, memory_, 0) != VK_SUCCESS) {
        fail("Failed to bind screenshot transfer memory");
        return false;
    }
    return true;
}

void SwapchainCapture::recordCopy(VkCommandBuffer commandBuffer, VkImage image,
                                  VkExtent2D extent) const {
    // The image must already be in the present layout, as the frame's render pass leaves it.
    // Naming that old layout, rather than an undefined one, keeps the pixels.
    const VkImageMemoryBarrier toSource =
        colourImageBarrier(image, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                     VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1, &toSource);
    VkBufferImageCopy copy{};
    // Row length and image height stay zero in the copy, which means tightly packed rows; that is
    // why four bytes a pixel is the whole buffer size.
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {extent.width, extent.height, 1};
    vkCmdCopyImageToBuffer(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer_, 1,
                           &copy);
    // The image goes back to the present layout, since the same frame is still to be presented.
    const VkImageMemoryBarrier back =
        colourImageBarrier(image, VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_MEMORY_READ_BIT,
                     VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr, 0, nullptr, 1,
                         &back);
    // The host reads the buffer once the frame's serial has completed.
    auto toHost = vkStructure<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT,
                         0, 1, &toHost, 0, nullptr, 0, nullptr);
}

void SwapchainCapture::onFrameSubmitted(std::uint64_t serial) {
    // Just the first serial after recording counts. Later frames also report theirs, and taking
    // those would push the capture's completion further away.
    if (inFlight_ && serial_ == 0)
        serial_ = serial;
}

void SwapchainCapture::cancelUnsubmitted(VkDevice device) {
    // Once a serial is set the GPU may be writing to the buffer, so a submitted capture is left
    // for collect().
    if (!inFlight_ || serial_ != 0)
        return;
    releaseStorage(device);
    ready_ = false;
    extent_ = {0, 0};
    error_ = "Screenshot capture was cancelled before submission";
}

void SwapchainCapture::collect(VkDevice device, std::uint64_t completedSerial) {
    // A capture with serial 7 stays untouched while completedSerial is 6 and is read at 7 or
    // above.
    if (!inFlight_ || serial_ == 0 || serial_ > completedSerial || !buffer_ || !memory_ || !size_)
        return;
    void* mapped = nullptr;
    if (vkMapMemory(device, memory_, 0, size_, 0, &mapped) != VK_SUCCESS) {
        releaseStorage(device);
        pending_ = false;
        ready_ = false;
        extent_ = {0, 0};
        error_ = "Failed to map screenshot transfer memory";
        return;
    }
    std::vector<std::uint8_t> pixels(size_);
    copyAsRgba(static_cast<const std::uint8_t*>(mapped), pixels, isBgra(format_));
    vkUnmapMemory(device, memory_);
    // This zeroes size_ and serial_ and ends inFlight_, but leaves extent_ for take() to report.
    releaseStorage(device);
    pixels_ = std::move(pixels);
    ready_ = true;
}

bool SwapchainCapture::take(std::vector<std::uint8_t>& pixels, int& width, int& height) {
    if (!ready_)
        return false;
    pixels = std::move(pixels_);
    // A moved-from vector has unspecified contents, so it is reset to a known empty one.
    pixels_ = {};
    width = static_cast<int>(extent_.width);
    height = static_cast<int>(extent_.height);
    ready_ = false;
    extent_ = {0, 0};
    format_ = VK_FORMAT_UNDEFINED;
    size_ = 0;
    serial_ = 0;
    return true;
}

std::string SwapchainCapture::takeError() {
    return std::exchange(error_, {});
}

void SwapchainCapture::fail(std::string error) {
    // Also clears inFlight_, so a new request can be accepted after the failure.
    releaseStorage(device_);
    pending_ = false;
    error_ = std::move(error);
}

void SwapchainCapture::releaseStorage(VkDevice device) {
    // Callers without a device at hand pass null and get the one from the last record(); if there
    // was none, just the fields are reset.
    if (!device)
        device = device_;
    if (device)
        DeviceMemory::destroyBuffer(device, buffer_, memory_);
    buffer_ = VK_NULL_HANDLE;
    memory_ = VK_NULL_HANDLE;
    size_ = 0;
    serial_ = 0;
    inFlight_ = false;
}

void SwapchainCapture::shutdown(VkDevice device) {
    releaseStorage(device);
    pending_ = false;
    ready_ = false;
    error_.clear();
    pixels_ = {};
    extent_ = {0, 0};
    format_ = VK_FORMAT_UNDEFINED;
    // After this, request() refuses until setSupported(true) is called again.
    supported_ = false;
    device_ = VK_NULL_HANDLE;
}

} // namespace Vorel
