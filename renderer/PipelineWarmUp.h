#pragma once

#include "renderer/OneShotCommands.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vk {
class Texture;
}

namespace Vorel {

class SwapchainGeneration;
class VulkanFrameBackend;

// One draw through a generation's main pipeline into a small target of its
// own, submitted as soon as the pipelines exist. A driver that compiles its
// shader code at the first draw with a new state (lavapipe's LLVM) then
// compiles while the window's content is still being made, instead of inside
// the first frame. It draws twice, with the two kinds of texture the first
// frames sample: the default texture and one made as glyph pages are (sRGB,
// with mip levels). Nothing it draws is ever shown. Process thread only.
class PipelineWarmUp {
public:
    struct Device {
        VkDevice device = VK_NULL_HANDLE;
        VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
        VkQueue queue = VK_NULL_HANDLE;
        VulkanFrameBackend* frames = nullptr;
        VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
        VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
        bool multiDrawIndirect = false;
    };

    // Makes the target, records the draws and submits them; null, with
    // nothing left behind, when any step fails (`error` says which).
    static std::unique_ptr<PipelineWarmUp> submit(const Device& device,
                                                  const SwapchainGeneration& generation,
                                                  VkDescriptorSet defaultTexture,
                                                  std::string& error);
    // Waits until the GPU is done with the draws, however long a loaded
    // machine's shader compilation takes, before freeing what they use.
    ~PipelineWarmUp();
    PipelineWarmUp(const PipelineWarmUp&) = delete;
    PipelineWarmUp& operator=(const PipelineWarmUp&) = delete;

    bool finished(std::uint64_t completedSerial) const { return completedSerial >= serial_; }

private:
    struct Attachment {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
    };

    explicit PipelineWarmUp(const Device& device);
    void build(const SwapchainGeneration& generation);
    void makeAttachment(VkFormat format, VkSampleCountFlagBits samples, VkImageUsageFlags usage,
                        VkImageAspectFlags aspect);
    void makeFramebuffer(VkRenderPass renderPass);
    void makeGeometry();
    void record(const SwapchainGeneration& generation, VkDescriptorSet defaultTexture);
    void recordDraws(VkCommandBuffer commands, const SwapchainGeneration& generation,
                     VkDescriptorSet defaultTexture) const;
    void submitRecorded();

    Device device_;
    Attachment attachments_[3];
    std::uint32_t attachmentCount_ = 0;
    VkFramebuffer framebuffer_ = VK_NULL_HANDLE;
    std::unique_ptr<vk::Texture> glyphLike_;
    VkBuffer geometry_ = VK_NULL_HANDLE;
    VkDeviceMemory geometryMemory_ = VK_NULL_HANDLE;
    // Freed after the destructor's wait, with the rest.
    std::optional<vk::OneShotCommands> commands_;
    std::uint64_t serial_ = 0;
};

} // namespace Vorel
