/*
 * Creates buffers and images, each bound at offset 0 to a memory allocation of its own, and
 * releases them. The creating methods that take failure texts return null on success, or the
 * caller's text for the step that failed, after undoing the earlier steps and nulling the handles.
 * findType() chooses the memory for both kinds, and the destroy methods serve callers as well as
 * this clean-up.
 */
#include "renderer/DeviceMemory.h"

#include "renderer/VkStructure.h"

namespace Vorel {

std::optional<std::uint32_t> DeviceMemory::findType(VkPhysicalDevice physicalDevice,
                                                    std::uint32_t typeBits,
                                                    VkMemoryPropertyFlags flags) {
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memory);
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        // Bit i of typeBits says whether the resource may live in type i: with typeBits 6 only
        // types 1 and 2 qualify. All the flags must be present, further ones do no harm, and the
        // lowest matching index wins.
        if ((typeBits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & flags) == flags)
            return i;
    }
    return std::nullopt;
}

bool DeviceMemory::createBuffer(VkDevice device, VkPhysicalDevice physicalDevice,
                                VkDeviceSize bytes, VkBufferUsageFlags usage,
                                VkMemoryPropertyFlags flags, VkBuffer& buffer,
                                VkDeviceMemory& memory) {
    // No memory-type text: type 0 stands in when no type has the flags.
    constexpr BufferFailures anyType{"", nullptr, "", ""};
    // The other overload returns null for success, hence the negation. Its failure texts need only
    // be non-null pointers here, since no one prints them.
    return !createBuffer(device, physicalDevice, bytes, usage, flags, anyType, buffer, memory);
}

const char* DeviceMemory::createBuffer(VkDevice device, VkPhysicalDevice physicalDevice,
                                       VkDeviceSize bytes, VkBufferUsageFlags usage,
                                       VkMemoryPropertyFlags flags, const BufferFailures& failures,
                                       VkBuffer& buffer, VkDeviceMemory& memory) {
    // Handles passed in are overwritten, not released: the caller must destroy an old buffer and
    // its memory first.
    buffer = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = bytes;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(device, &info, nullptr, &buffer) != VK_SUCCESS) {
        buffer = VK_NULL_HANDLE;
        return failures.buffer;
    }
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device, buffer, &requirements);
    const auto type = findType(physicalDevice, requirements.memoryTypeBits, flags);
    // With a null memoryType text a missing type is no failure at this point, and the allocation
    // is tried with index 0.
    const char* failure = !type && failures.memoryType ? failures.memoryType : nullptr;
    VkMemoryAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The required size can be larger than `bytes`, as the driver may round it up.
    allocation.allocationSize = requirements.size;
    allocation.memoryTypeIndex = type.value_or(0);
    // Each step runs only while no earlier one has failed, so a single clean-up below serves them
    // all.
    if (!failure && vkAllocateMemory(device, &allocation, nullptr, &memory) != VK_SUCCESS) {
        memory = VK_NULL_HANDLE;
        failure = failures.allocate;
    }
    if (!failure && vkBindBufferMemory(device, buffer, memory, 0) != VK_SUCCESS)
        failure = failures.bind;
    // The memory is still null if its allocation failed, and destroyBuffer() skips it then.
    if (failure)
        destroyBuffer(device, buffer, memory);
    return failure;
}

// Either handle may be null. Both are nulled afterwards through the references, so calling again
// with the same variables does nothing.
void DeviceMemory::destroyBuffer(VkDevice device, VkBuffer& buffer, VkDeviceMemory& memory) {
    if (buffer)
        vkDestroyBuffer(device, buffer, nullptr);
    if (memory)
        vkFreeMemory(device, memory, nullptr);
    buffer = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
}

// Describes an image with one layer and optimal tiling, owned by one queue family at a time. It
// starts in the undefined layout, so its contents mean nothing until it has been moved to another
// layout and written.
VkImageCreateInfo DeviceMemory::image2D(VkFormat format, std::uint32_t width,
                                        std::uint32_t height, VkImageUsageFlags usage,
                                        std::uint32_t mipLevels, VkSampleCountFlagBits samples) {
    auto info = vkStructure<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = mipLevels;
    info.arrayLayers = 1;
    info.samples = samples;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    return info;
}

const char* DeviceMemory::createImage(VkDevice device, VkPhysicalDevice physicalDevice,
                                      const VkImageCreateInfo& info,
                                      const ImageFailures& failures, VkImage& image,
                                      VkDeviceMemory& memory) {
    // As with buffers, old handles are overwritten without being released.
    image = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    if (vkCreateImage(device, &info, nullptr, &image) != VK_SUCCESS) {
        image = VK_NULL_HANDLE;
        return failures.image;
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device, image, &requirements);
    // A transient attachment may never need backing memory: lazily
    // allocated memory, where the GPU has it, leaves that to the driver.
    constexpr VkMemoryPropertyFlags local = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    const bool transient = (info.usage & VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT) != 0;
    // Both flags are asked for at once. An image that is not transient, or a GPU without such a
    // type, leaves this empty and falls back to plain device-local memory below.
    auto type = transient ? findType(physicalDevice, requirements.memoryTypeBits,
                                     local | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT)
                          : std::nullopt;
    if (!type)
        type = findType(physicalDevice, requirements.memoryTypeBits, local);
    auto allocation = vkStructure<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    allocation.allocationSize = requirements.size;
    allocation.memoryTypeIndex = type.value_or(0);
    // Index 0 above is a filler: when no type was found, the text set here stops the allocation,
    // unless the caller left that text null.
    const char* failure = !type ? failures.memoryType : nullptr;
    if (!failure && vkAllocateMemory(device, &allocation, nullptr, &memory) != VK_SUCCESS) {
        memory = VK_NULL_HANDLE;
        failure = failures.allocate;
    }
    if (!failure && vkBindImageMemory(device, image, memory, 0) != VK_SUCCESS)
        failure = failures.bind;
    if (failure)
        destroyImage(device, image, memory);
    return failure;
}

const char* DeviceMemory::createImageWithView(VkDevice device, VkPhysicalDevice physicalDevice,
                                              const VkImageCreateInfo& info,
                                              VkImageAspectFlags aspect,
                                              const ImageFailures& failures, VkImage& image,
                                              VkDeviceMemory& memory, VkImageView& view) {
    // Nulled before createImage(), so that the view is null on that failure too.
    view = VK_NULL_HANDLE;
    if (const char* failure = createImage(device, physicalDevice, info, failures, image, memory))
        return failure;
    // The view takes the image's own format, and its level count is left to the default argument.
    view = createView(device, image, info.format, aspect);
    if (view)
        return nullptr;
    // The image is of no use to the caller without its view, so all three handles are null again
    // on failure.
    destroyImage(device, image, memory);
    return failures.view;
}

void DeviceMemory::destroyImage(VkDevice device, VkImage& image, VkDeviceMemory& memory) {
    if (image)
        vkDestroyImage(device, image, nullptr);
    if (memory)
        vkFreeMemory(device, memory, nullptr);
    image = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
}

// The caller owns the view and must destroy it before the image. Null means failure, with no text;
// createImageWithView() supplies one.
VkImageView DeviceMemory::createView(VkDevice device, VkImage image, VkFormat format,
                                     VkImageAspectFlags aspect, std::uint32_t levels) {
    auto info = vkStructure<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    info.image = image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = format;
    // Mip levels 0 to levels - 1 of layer 0, matching the single layer image2D() sets up.
    info.subresourceRange = {aspect, 0, levels, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    if (vkCreateImageView(device, &info, nullptr, &view) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return view;
}

} // namespace Vorel
