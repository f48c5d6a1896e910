#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>

namespace Vorel {
class VulkanFrameBackend;
}

namespace vk {

class Texture;

// The renderer's descriptor pool for every texture, and the 1x1 opaque white
// texture that draws without a usable texture bind: its descriptor set is
// the pool's first. Process thread only.
class DefaultTexture {
public:
    static constexpr std::uint32_t descriptorSets = 512;

    DefaultTexture();
    ~DefaultTexture();
    DefaultTexture(const DefaultTexture&) = delete;
    DefaultTexture& operator=(const DefaultTexture&) = delete;

    // (Re)creates the descriptor pool and the white texture. On failure one
    // line "<context>: <reason>" goes to standard error, nothing is left
    // behind and the result is false.
    bool create(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue queue,
                Vorel::VulkanFrameBackend& frames, VkDescriptorSetLayout layout,
                const char* context);
    // Releases the white texture; the descriptor pool stays.
    void destroyTexture();
    // Releases everything, the descriptor pool included.
    void destroy();

    VkDescriptorPool descriptorPool() const { return pool_; }
    VkDescriptorSet descriptorSet() const { return set_; }
    // A wrapper naming the white texture's set; null until created.
    Texture* texture() const { return wrapper_.get(); }

private:
    void build(VkPhysicalDevice physicalDevice, VkQueue queue, Vorel::VulkanFrameBackend& frames,
               VkDescriptorSetLayout layout);
    void createImage(VkPhysicalDevice physicalDevice);
    void fillWhite(VkQueue queue, Vorel::VulkanFrameBackend& frames);

    VkDevice device_ = VK_NULL_HANDLE;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    VkDescriptorSet set_ = VK_NULL_HANDLE;
    VkImage image_ = VK_NULL_HANDLE;
    VkDeviceMemory memory_ = VK_NULL_HANDLE;
    VkImageView view_ = VK_NULL_HANDLE;
    VkSampler sampler_ = VK_NULL_HANDLE;
    std::unique_ptr<Texture> wrapper_;
};

} // namespace vk
