#pragma once

#include "effects/ParticleGpuLayout.h"

#include <vulkan/vulkan_core.h>

#include <array>

namespace Vorel {

// Descriptor set 0 of the particle programs: one layout, and one set per
// frame slot, each binding every buffer whole.
class ParticleDescriptors {
public:
    // The buffer of each storage binding (the atlas's entry is unused).
    using SlotBuffers = std::array<VkBuffer, ParticleGpuLayout::bindingCount>;
    using Buffers = std::array<SlotBuffers, ParticleGpuLayout::frameSlots>;

    // False on the first failure, leaving what exists for destroy().
    bool create(VkDevice device, const Buffers& buffers, VkImageView atlasView,
                VkSampler atlasSampler);
    void destroy(VkDevice device);

    VkDescriptorSetLayout layout() const { return layout_; }
    VkDescriptorSet set(std::uint32_t frameSlot) const { return sets_[frameSlot]; }

private:
    bool createLayout(VkDevice device);
    bool createPool(VkDevice device);
    void write(VkDevice device, VkDescriptorSet set, const SlotBuffers& buffers,
               VkImageView atlasView, VkSampler atlasSampler);

    VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, ParticleGpuLayout::frameSlots> sets_{};
};

} // namespace Vorel
