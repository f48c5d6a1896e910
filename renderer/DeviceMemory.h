#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vorel {

// Buffers and images with their own memory, and the lookups the GPU resource
// code shares.
class DeviceMemory {
public:
    // The lowest memory type allowed by `typeBits` whose flags hold all of `flags`.
    static std::optional<std::uint32_t>
    findType(VkPhysicalDevice physicalDevice, std::uint32_t typeBits, VkMemoryPropertyFlags flags);
    // A buffer bound at offset 0 to memory of its own, from the first type
    // with `flags` (type 0 when none has them). On failure whatever was made
    // is destroyed and both handles are null.
    static bool createBuffer(VkDevice device, VkPhysicalDevice physicalDevice, VkDeviceSize bytes,
                             VkBufferUsageFlags usage, VkMemoryPropertyFlags flags,
                             VkBuffer& buffer, VkDeviceMemory& memory);
    // The text each caller reports for a step of createBuffer that failed.
    struct BufferFailures {
        const char* buffer;
        const char* memoryType;
        const char* allocate;
        const char* bind;
    };
    // Those of a buffer that uploads stage their bytes in.
    static constexpr BufferFailures stagingFailures{
        "Failed to create staging buffer", "No suitable memory type for staging",
        "Failed to allocate staging memory", "Failed to bind staging memory"};
    // createBuffer that refuses memory without all of `flags` (a staging
    // buffer must be mappable). Null on success, else the failed step's text
    // from `failures`; whatever was made is then destroyed.
    static const char* createBuffer(VkDevice device, VkPhysicalDevice physicalDevice,
                                    VkDeviceSize bytes, VkBufferUsageFlags usage,
                                    VkMemoryPropertyFlags flags, const BufferFailures& failures,
                                    VkBuffer& buffer, VkDeviceMemory& memory);
    static void destroyBuffer(VkDevice device, VkBuffer& buffer, VkDeviceMemory& memory);

    // The text each caller reports for a step of createImage that failed.
    struct ImageFailures {
        const char* image;
        const char* memoryType;
        const char* allocate;
        const char* bind;
        const char* view;
    };
    // A 2D image of one layer with optimal tiling, exclusive, undefined at first.
    static VkImageCreateInfo image2D(VkFormat format, std::uint32_t width, std::uint32_t height,
                                     VkImageUsageFlags usage, std::uint32_t mipLevels = 1,
                                     VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT);
    // An image bound at offset 0 to device-local memory of its own (lazily
    // allocated, when there is such, for a transient attachment). Null on
    // success, else the failed step's text from `failures`; whatever was made
    // is then destroyed and both handles are null.
    static const char* createImage(VkDevice device, VkPhysicalDevice physicalDevice,
                                   const VkImageCreateInfo& info, const ImageFailures& failures,
                                   VkImage& image, VkDeviceMemory& memory);
    // createImage and a view of the whole image (one mip level); on failure
    // nothing is left and all three handles are null.
    static const char* createImageWithView(VkDevice device, VkPhysicalDevice physicalDevice,
                                           const VkImageCreateInfo& info,
                                           VkImageAspectFlags aspect,
                                           const ImageFailures& failures, VkImage& image,
                                           VkDeviceMemory& memory, VkImageView& view);
    static void destroyImage(VkDevice device, VkImage& image, VkDeviceMemory& memory);
    // A 2D view of the first `levels` mip levels of layer 0; null on failure.
    static VkImageView createView(VkDevice device, VkImage image, VkFormat format,
                                  VkImageAspectFlags aspect, std::uint32_t levels = 1);
};

// Runs a count-then-fill Vulkan query; empty when the counting call fails.
template <class T, class Query>
std::vector<T> queryVulkanList(Query&& query) {
    std::uint32_t count = 0;
    if (query(&count, static_cast<T*>(nullptr)) != VK_SUCCESS)
        return {};
    std::vector<T> items(count);
    query(&count, items.data());
    items.resize(count);
    return items;
}

} // namespace Vorel
