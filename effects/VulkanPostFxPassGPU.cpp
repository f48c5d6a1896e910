/*
 * Turns one configured pass into a pipeline, a mapped uniform buffer and descriptor sets, and
 * keeps them up to date. build makes them in that order and ends with retarget, which needs both
 * the buffer and the sets. Afterwards changes take two paths: retarget rewrites the sets for new
 * target views, while markParamsChanged flags the frame slots and updateBlock rewrites a flagged
 * one when its turn comes. No method waits for the GPU, so the caller must do so before retarget,
 * release or destruction.
 */
#include "effects/VulkanPostFxPassGPU.h"

#include "effects/VertexlessPipeline.h"
#include "renderer/DeviceMemory.h"
#include "renderer/ShaderAssets.h"
#include "renderer/SpirvCode.h"
#include "renderer/VkStructure.h"

#include <cstring>
#include <iostream>

namespace Vorel {
namespace {

// Also the step between blocks: slot 2 starts at byte 512. Vulkan allows no device to require a
// uniform offset alignment above 256, so the blocks need no padding between them.
constexpr VkDeviceSize passBlockBytes = PostFxParamLayout::blockBytes;

// A full-screen pass: one unblended colour output at one sample.
VkResult createEffectPipeline(VkDevice device, const PostFxSharedResources& shared,
                              VkShaderModule vertex, VkShaderModule fragment,
                              VkPipeline& pipeline) {
    VertexlessPipeline pass;
    for (auto& stage : pass.stages) {
        stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        // Both shaders must name their entry point main; a module with another name cannot be used
        // here.
        stage.pName = "main";
    }
    pass.stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    pass.stages[0].module = vertex;
    pass.stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    pass.stages[1].module = fragment;
    // A channel missing from the mask would keep its old value in the target, even with blending
    // off.
    pass.blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    // Layout and render pass are borrowed from the shared resources; release destroys the pipeline
    // and leaves them alone.
    pass.layout = shared.effectPipelineLayout();
    pass.renderPass = shared.effectPass();
    return pass.create(device, pipeline);
}

} // namespace

// Frees the objects at once, so clearing a vector of records needs a finished GPU, and the device
// and the descriptor pool must still exist.
VulkanPostFxPassGPU::~VulkanPostFxPassGPU() {
    release();
}

bool VulkanPostFxPassGPU::build(const Context& context, const PostFxPass& pass) {
    // Lets a used record be built again. On a new one device_ is null and this does nothing.
    release();
    // Device, pool and sampler are kept because retarget and release get no context.
    device_ = context.device;
    pool_ = context.shared->effectPool();
    sampler_ = context.shared->rtSampler();
    if (!createPipeline(context, pass))
        return false;
    // The pipeline exists by now, and ready() looks at nothing else. Without the release a pass
    // with no parameter blocks would count as ready.
    if (!createBlocks(context)) {
        release();
        return false;
    }
    layout_ = PostFxParamLayout(pass);
    if (!allocateSets(context, pass))
        return false;
    retarget(context.targetViews, context.targetsBuild);
    // Every slot starts behind, so the first updateBlock of each replaces the zeros with the real
    // parameters.
    slotBehind_.assign(context.frameSlots, true);
    reportUnknown_ = true;
    return true;
}

bool VulkanPostFxPassGPU::createPipeline(const Context& context, const PostFxPass& pass) {
    if (!context.assets) {
        std::cerr << "[postfx] Assets not set, cannot load shaders for pass " << pass.id << '\n';
        return false;
    }
    std::vector<std::uint8_t> vert;
    std::vector<std::uint8_t> frag;
    if (!ShaderAssets::read(context.assets, pass.vert, vert)) {
        std::cerr << "[postfx] Cannot load vert shader: " << pass.vert << " for pass " << pass.id
                  << '\n';
        return false;
    }
    if (!ShaderAssets::read(context.assets, pass.frag, frag)) {
        std::cerr << "[postfx] Cannot load frag shader: " << pass.frag << " for pass " << pass.id
                  << '\n';
        return false;
    }
    // Asset bytes may be anything: they are checked before the driver sees them.
    VkShaderModule vertex = VK_NULL_HANDLE;
    VkShaderModule fragment = VK_NULL_HANDLE;
    // If the vertex module fails, the fragment one is not attempted and its handle stays null,
    // which the loop below allows for.
    const bool modules =
        SpirvCode::createModule(device_, vert, VK_SHADER_STAGE_VERTEX_BIT, vertex) == VK_SUCCESS &&
        SpirvCode::createModule(device_, frag, VK_SHADER_STAGE_FRAGMENT_BIT, fragment) ==
            VK_SUCCESS;
    const bool built = modules && createEffectPipeline(device_, *context.shared, vertex, fragment,
                                                       pipeline_) == VK_SUCCESS;
    // Vulkan needs shader modules only while the pipeline is being created, so they go whether or
    // not that worked.
    for (VkShaderModule module : {vertex, fragment}) {
        if (module)
            vkDestroyShaderModule(device_, module, nullptr);
    }
    if (!modules)
        std::cerr << "[postfx] Failed to create shader modules for pass " << pass.id << '\n';
    else if (!built)
        std::cerr << "[postfx] Failed to create pipeline for pass " << pass.id << '\n';
    return built;
}

bool VulkanPostFxPassGPU::createBlocks(const Context& context) {
    const VkDeviceSize bytes = passBlockBytes * context.frameSlots;
    // The blocks are written through the mapping and never flushed. A
    // failure here is not reported: the pass is simply not drawn.
    if (DeviceMemory::createBuffer(device_, context.physicalDevice, bytes,
                                   VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                   VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                       VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                   {"", "", "", ""}, blocks_, blockMemory_))
        return false;
    void* mapped = nullptr;
    // mapped_ is still null on this path, so the release in build skips the unmapping and frees
    // just the buffer and its memory.
    if (vkMapMemory(device_, blockMemory_, 0, bytes, 0, &mapped) != VK_SUCCESS)
        return false;
    mapped_ = static_cast<std::byte*>(mapped);
    std::memset(mapped_, 0, bytes);
    return true;
}

bool VulkanPostFxPassGPU::allocateSets(const Context& context, const PostFxPass& pass) {
    const VkDescriptorSetLayout layout = context.shared->effectSetLayout();
    // Two sets per frame slot, one for each target: 2 slots make 4 sets.
    const std::vector<VkDescriptorSetLayout> layouts(2 * context.frameSlots, layout);
    auto info =
        vkStructure<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    info.descriptorPool = pool_;
    info.descriptorSetCount = static_cast<std::uint32_t>(layouts.size());
    info.pSetLayouts = layouts.data();
    sets_.assign(layouts.size(), VK_NULL_HANDLE);
    if (vkAllocateDescriptorSets(device_, &info, sets_.data()) != VK_SUCCESS) {
        // Emptied first, so that release has no sets to hand back to the pool.
        sets_.clear();
        std::cerr << "[postfx] Failed to allocate desc sets for pass " << pass.id << '\n';
        release();
        return false;
    }
    return true;
}

void VulkanPostFxPassGPU::retarget(const std::array<VkImageView, 2>& views,
                             std::uint64_t targetsBuild) {
    const std::size_t count = sets_.size();
    // Sized before the loop because the writes keep pointers into both vectors until the update
    // call; growing them on the way would leave those pointers dangling.
    std::vector<VkDescriptorImageInfo> images(count);
    std::vector<VkDescriptorBufferInfo> buffers(count);
    std::vector<VkWriteDescriptorSet> writes;
    writes.reserve(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        // Even sets read target 0 and odd ones target 1, while i / 2 is the frame slot. Set 3 thus
        // reads target 1 with the block of slot 1, at byte 256.
        images[i] = {sampler_, views[i % 2], VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        buffers[i] = {blocks_, passBlockBytes * (i / 2), passBlockBytes};
        auto write = vkStructure<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        write.dstSet = sets_[i];
        write.descriptorCount = 1;
        write.dstBinding = 0;
        write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        write.pImageInfo = &images[i];
        writes.push_back(write);
        // The reserved image is never read, but a driver may look at
        // every image of a bound set: it names the input too.
        write.dstBinding = 2;
        writes.push_back(write);
        write.dstBinding = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        write.pImageInfo = nullptr;
        write.pBufferInfo = &buffers[i];
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(device_, static_cast<std::uint32_t>(writes.size()), writes.data(), 0,
                           nullptr);
    // Remembered so that the backend can tell current sets from outdated ones and skip the
    // rewrite.
    targetsBuild_ = targetsBuild;
}

VkDescriptorSet VulkanPostFxPassGPU::set(std::uint32_t frameSlot, std::size_t source) const {
    // The inverse of the order used in retarget: slot 1 with source 0 is set 2. The source must be
    // 0 or 1, because the range check covers only the end of the list.
    const std::size_t index = 2 * std::size_t{frameSlot} + source;
    return index < sets_.size() ? sets_[index] : VK_NULL_HANDLE;
}

void VulkanPostFxPassGPU::markParamsChanged() {
    // Keeps the length, so a record that failed to build still has no slots and updateBlock passes
    // over it.
    slotBehind_.assign(slotBehind_.size(), true);
    reportUnknown_ = true;
}

void VulkanPostFxPassGPU::updateBlock(std::uint32_t frameSlot, const PostFxPass& pass) {
    // The block may be written only when the GPU is done with this slot's previous frame. After a
    // change with 2 slots, slot 0 is written on its turn and slot 1 on the next, each once.
    if (!mapped_ || frameSlot >= slotBehind_.size() || !slotBehind_[frameSlot])
        return;
    // Names without a slot are reported once per change, not once per frame slot.
    layout_.write(pass,
                  std::span<std::byte, PostFxParamLayout::blockBytes>(
                      blockData(frameSlot), PostFxParamLayout::blockBytes),
                  reportUnknown_);
    reportUnknown_ = false;
    slotBehind_[frameSlot] = false;
}

std::span<const std::byte, PostFxParamLayout::blockBytes>
VulkanPostFxPassGPU::block(std::uint32_t frameSlot) const {
    // Needs a record that was built and a slot below the count it was built with; nothing is
    // checked here.
    return std::span<const std::byte, PostFxParamLayout::blockBytes>(blockData(frameSlot),
                                                                     PostFxParamLayout::blockBytes);
}

std::byte* VulkanPostFxPassGPU::blockData(std::uint32_t frameSlot) const {
    return mapped_ + passBlockBytes * frameSlot;
}

void VulkanPostFxPassGPU::release() {
    if (!device_)
        return;
    // Handing back single sets requires a pool created with the free-descriptor-set flag.
    if (!sets_.empty() && pool_)
        vkFreeDescriptorSets(device_, pool_, static_cast<std::uint32_t>(sets_.size()),
                             sets_.data());
    sets_.clear();
    if (pipeline_)
        vkDestroyPipeline(device_, pipeline_, nullptr);
    pipeline_ = VK_NULL_HANDLE;
    // The mapping ends before the memory under it is freed, and the null pointer makes updateBlock
    // a no-op from here on.
    if (mapped_)
        vkUnmapMemory(device_, blockMemory_);
    mapped_ = nullptr;
    DeviceMemory::destroyBuffer(device_, blocks_, blockMemory_);
    layout_ = PostFxParamLayout();
    slotBehind_.clear();
}

} // namespace Vorel
