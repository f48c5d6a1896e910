/*
 * Builds the descriptor sets through which the particle programs reach their buffers and the
 * atlas. create() makes the layout, then a pool sized for exactly the sets it needs, allocates one
 * set per frame slot and points each at that slot's buffers. The sets are written only there, so a
 * replaced buffer or atlas view needs destroy() and create() again. On failure the handles made so
 * far stay in the members until destroy() releases them.
 */
#include "effects/ParticleDescriptors.h"

#include "renderer/VkStructure.h"

#include <vector>

namespace Vorel {

namespace Layout = ParticleGpuLayout;

namespace {

constexpr VkShaderStageFlags compute = VK_SHADER_STAGE_COMPUTE_BIT;
constexpr VkShaderStageFlags vertex = VK_SHADER_STAGE_VERTEX_BIT;

// The stages that read each binding.
constexpr std::array<VkShaderStageFlags, Layout::bindingCount> bindingStages{
    vertex | compute,             // particles
    compute,                      // free list
    vertex | compute,             // world alive list
    vertex | compute,             // overlay alive list
    compute,                      // counters
    compute,                      // spawn commands
    compute,                      // indirect draws
    vertex,                       // frames
    VK_SHADER_STAGE_FRAGMENT_BIT, // atlas
    vertex | compute,             // profiles
};

// Every binding but the atlas is a storage buffer: 10 - 1 = 9, so the pool holds 9 x 2 = 18
// storage descriptors for the two slots. A second sampler binding would have to come off this
// count too.
constexpr std::uint32_t storageBindings = Layout::bindingCount - 1;

} // namespace

bool ParticleDescriptors::create(VkDevice device, const Buffers& buffers, VkImageView atlasView,
                                 VkSampler atlasSampler) {
    if (!createLayout(device) || !createPool(device))
        return false;
    // The allocation reads one layout per set, so this list must grow with frameSlots; a third
    // slot would find a null entry here.
    const std::array<VkDescriptorSetLayout, Layout::frameSlots> layouts{layout_, layout_};
    auto allocation =
        vkStructure<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    allocation.descriptorPool = pool_;
    allocation.descriptorSetCount = Layout::frameSlots;
    allocation.pSetLayouts = layouts.data();
    if (vkAllocateDescriptorSets(device, &allocation, sets_.data()) != VK_SUCCESS) {
        // Nothing the failed call left in the array can then be handed out by set().
        sets_ = {};
        return false;
    }
    for (std::uint32_t slot = 0; slot < Layout::frameSlots; ++slot)
        write(device, sets_[slot], buffers[slot], atlasView, atlasSampler);
    return true;
}

bool ParticleDescriptors::createLayout(VkDevice device) {
    std::array<VkDescriptorSetLayoutBinding, Layout::bindingCount> bindings{};
    for (std::uint32_t binding = 0; binding < Layout::bindingCount; ++binding) {
        // bindingStages is positional: its entry i serves binding i, so its order must follow the
        // Binding enum. Binding 7, for one, becomes a storage buffer visible to the vertex stage
        // alone.
        bindings[binding] = {binding,
                             binding == Layout::Atlas ? VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER
                                                      : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                             1, bindingStages[binding], nullptr};
    }
    auto info = vkStructure<VkDescriptorSetLayoutCreateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    info.bindingCount = Layout::bindingCount;
    info.pBindings = bindings.data();
    if (vkCreateDescriptorSetLayout(device, &info, nullptr, &layout_) != VK_SUCCESS) {
        layout_ = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

bool ParticleDescriptors::createPool(VkDevice device) {
    const std::array<VkDescriptorPoolSize, 2> sizes{{
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, storageBindings * Layout::frameSlots},
        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, Layout::frameSlots},
    }};
    auto info =
        vkStructure<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    info.maxSets = Layout::frameSlots;
    info.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
    info.pPoolSizes = sizes.data();
    if (vkCreateDescriptorPool(device, &info, nullptr, &pool_) != VK_SUCCESS) {
        pool_ = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

void ParticleDescriptors::write(VkDevice device, VkDescriptorSet set, const SlotBuffers& buffers,
                                VkImageView atlasView, VkSampler atlasSampler) {
    // The writes hold pointers into this array until vkUpdateDescriptorSets reads them. It has its
    // full size from the start, so no entry moves; the vector may reallocate as it grows because
    // nothing points into it.
    std::array<VkDescriptorBufferInfo, Layout::bindingCount> bufferInfos{};
    // The atlas image must be in this layout whenever a draw samples it.
    const VkDescriptorImageInfo atlas{atlasSampler, atlasView,
                                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    std::vector<VkWriteDescriptorSet> writes;
    for (std::uint32_t binding = 0; binding < Layout::bindingCount; ++binding) {
        auto write = vkStructure<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        write.dstSet = set;
        write.dstBinding = binding;
        write.descriptorCount = 1;
        if (binding == Layout::Atlas) {
            write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            write.pImageInfo = &atlas;
        } else {
            bufferInfos[binding] = {buffers[binding], 0, VK_WHOLE_SIZE};
            write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
            write.pBufferInfo = &bufferInfos[binding];
        }
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0,
                           nullptr);
}

void ParticleDescriptors::destroy(VkDevice device) {
    if (!device)
        return;
    // The sets go with their pool.
    if (pool_)
        vkDestroyDescriptorPool(device, pool_, nullptr);
    if (layout_)
        vkDestroyDescriptorSetLayout(device, layout_, nullptr);
    // With the handles nulled, a second destroy() releases nothing twice and create() can start
    // afresh.
    pool_ = VK_NULL_HANDLE;
    layout_ = VK_NULL_HANDLE;
    sets_ = {};
}

} // namespace Vorel
