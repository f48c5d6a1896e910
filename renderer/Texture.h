#pragma once

#include "app/Point.h"
#include "renderer/TextureSemantic.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Vorel {
class VulkanFrameBackend;
}

namespace vk {

class MipChain;
class OneShotCommands;
class TransferBatch;

// One sampled 2D image with what a draw binds: memory, view, sampler and a
// descriptor set of the renderer's texture layout. An uploaded texture is
// filled from prepared RGBA8 pixels (see prepareUploadPixels) and can be
// refreshed or rebuilt; a render target starts empty and is drawn into; the
// wrapper kind only names a descriptor set owned elsewhere. Uploads are
// synchronous. A failed upload throws std::runtime_error and never leaves the
// descriptor set naming destroyed objects. While a frame is recorded,
// uploads go with the frame's submission instead (see TransferBatch).
// Process thread only.
class Texture {
public:
    // Throws std::runtime_error, also for a size beyond the device's limits.
    Texture(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue queue,
            Vorel::VulkanFrameBackend& frames, VkDescriptorPool pool, VkDescriptorSetLayout layout,
            const std::uint8_t* pixels, int width, int height, bool mipmaps,
            vkr::TextureSemantic semantic);
    // An uploaded texture whose pixels come later, a band at a time (see
    // StreamedUpload): its image is undefined and it holds no content until
    // they are all in. Throws std::runtime_error.
    Texture(VkDevice device, VkPhysicalDevice physicalDevice, Vorel::VulkanFrameBackend& frames,
            VkDescriptorPool pool, VkDescriptorSetLayout layout, int width, int height,
            bool mipmaps, vkr::TextureSemantic semantic);
    // An empty render target; throws std::runtime_error.
    Texture(VkDevice device, VkPhysicalDevice physicalDevice, VkDescriptorPool pool,
            VkDescriptorSetLayout layout, int width, int height, bool mipmaps,
            std::uint32_t extraUsage, VkFormat format);
    // Names a descriptor set it does not own (the renderer's default texture).
    Texture(VkDescriptorSet set, int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // New pixels of the stored size; the image, format and mip count stay.
    void update_rgba_inplace(VkPhysicalDevice physicalDevice, VkQueue queue,
                             const std::uint8_t* pixels);
    // New pixels of any size; rebuilds the image (keeping the descriptor set)
    // when size or format differ. Returns without change when the GPU cannot
    // be waited for; a failed rebuild keeps the old image.
    void reupload_from_rgba(VkPhysicalDevice physicalDevice, VkQueue queue,
                            const std::uint8_t* pixels, int newWidth, int newHeight, bool mipmaps,
                            vkr::TextureSemantic semantic);
    Point getSize() const;

    static VkFormat formatFor(vkr::TextureSemantic semantic);
    static std::uint32_t mipLevelsFor(int width, int height, bool mipmaps);
    // Throws std::runtime_error for a size of zero or beyond the device's limit.
    static void checkSize(VkPhysicalDevice physicalDevice, int width, int height);
    // checkSize, and throws std::runtime_error when uploading the pixels
    // would hold more than half of the device's largest local heap: the
    // staging copy and the image with its levels live at once, beside every
    // other texture and the swapchain.
    static void checkUpload(VkPhysicalDevice physicalDevice, int width, int height, bool mipmaps);
    // One set of the texture layout from `pool`; null on failure.
    static VkDescriptorSet allocateSet(VkDevice device, VkDescriptorPool pool,
                                       VkDescriptorSetLayout layout);
    // Points the set's one binding at the view, read through the sampler.
    static void writeSet(VkDevice device, VkDescriptorSet set, VkSampler sampler,
                         VkImageView view);

    VkDevice device = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkDescriptorSet descriptorSet = VK_NULL_HANDLE;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t mipLevels = 1;
    VkFormat format = VK_FORMAT_UNDEFINED;
    // +1 per upload and per render into the texture; part of content versions.
    std::uint64_t versionCounter = 0;
    // False for a render target nothing was drawn into yet: its image has no
    // defined content (nor layout) to read.
    bool holdsContent = true;
    // One-shot submissions; null for render targets and wrappers.
    Vorel::VulkanFrameBackend* frameBackend = nullptr;
    // Told the image just before it is destroyed, so that nothing keeps naming it.
    std::function<void(VkImage)> beforeImageRelease;

private:
    // The objects behind the descriptor set, replaced as a whole by a rebuild.
    struct Image {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
        VkSampler sampler = VK_NULL_HANDLE;
    };
    struct Messages {
        const char* image;
        const char* memory;
        const char* view;
        const char* sampler;
    };
    static const Messages uploadMessages;
    static const Messages targetMessages;
    static const Messages rebuildMessages;

    // The image, view, sampler and descriptor set, without content.
    void build(VkPhysicalDevice physicalDevice, VkImageUsageFlags usage, const Messages& messages,
               VkDescriptorSetLayout layout);
    Image createImage(VkPhysicalDevice physicalDevice, VkImageUsageFlags usage,
                      const Messages& messages) const;
    void finishImage(Image& parts, const Messages& messages) const;
    void upload(VkPhysicalDevice physicalDevice, VkQueue queue, const Image& target,
                const std::uint8_t* pixels, bool fromUndefined);
    void recordMipChain(VkCommandBuffer commands, VkImage target) const;
    // One copy per level of a chain made on the host.
    std::vector<VkBufferImageCopy> levelCopies(const MipChain& chain) const;
    // Images of up to this many pixels make their mip levels on the host.
    static constexpr std::int64_t hostMipPixels = 512 * 512;
    void allocateDescriptorSet(VkDescriptorSetLayout layout);
    void writeDescriptorSet() const;
    void adopt(const Image& parts);
    Image owned() const;
    static void destroy(VkDevice owner, const Image& parts);
    // Destroys what the texture owns now, or once `serial` completed.
    void releaseAfter(std::uint64_t serial);
    // Runs `release` once `serial` completed; without one, once the frame
    // being recorded is done with it, or now.
    void releaseAfter(std::function<void()> release, std::uint64_t serial) const;
};

} // namespace vk
