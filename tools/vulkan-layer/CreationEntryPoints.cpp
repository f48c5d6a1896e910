/*
 * Wraps Vulkan's creation, allocation and release commands and forwards them to the next
 * implementation in the chain. Creation commands go through creationCall with their fault
 * identifier, their output and its element count, and a lambda that makes the real call. Memory
 * and buffers are also entered in the registry's resource ledger, and command buffers are mapped
 * to their device's state. Records are added after the driver succeeds and removed before it
 * releases the object, so that a handle value it hands out again is not confused with the old one.
 */
#include "tools/vulkan-layer/InterceptSupport.h"
#include "tools/vulkan-layer/LayerEntryPoints.h"

// Object creation only counts calls and injects faults, so that tests can
// make any step of a renderer's bring-up fail; command buffers are
// remembered with their device, and memory and buffers in the ledger.
namespace TeskVulkanLayer {

// The pattern for the plain creation commands here: the caller's arguments and output pointer go
// on unchanged, so the application gets the driver's own handle and later calls need no
// translation.
VKAPI_ATTR VkResult VKAPI_CALL CreateImageView(VkDevice device, const VkImageViewCreateInfo* info,
                                               const VkAllocationCallbacks* allocator,
                                               VkImageView* view) {
    // The lambda captures the arguments by reference, so it may run only while this call lasts.
    // The 1 is the number of handles that view points to.
    return creationCall(device, FaultEntryPoint::CreateImageView, view, 1, [&](DeviceState& s) {
        return s.next().createImageView(device, info, allocator, view);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL CreateImage(VkDevice device, const VkImageCreateInfo* info,
                                           const VkAllocationCallbacks* allocator, VkImage* image) {
    return creationCall(device, FaultEntryPoint::CreateImage, image, 1, [&](DeviceState& s) {
        return s.next().createImage(device, info, allocator, image);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL AllocateMemory(VkDevice device, const VkMemoryAllocateInfo* info,
                                              const VkAllocationCallbacks* allocator,
                                              VkDeviceMemory* memory) {
    return creationCall(device, FaultEntryPoint::AllocateMemory, memory, 1, [&](DeviceState& s) {
        const VkResult result = s.next().allocateMemory(device, info, allocator, memory);
        // The handle is meaningful only on success, so a failed allocation leaves no trace in the
        // ledger. The size recorded is the one the application asked for.
        if (result == VK_SUCCESS)
            LayerRegistry::get().resources.allocated(device, *memory, info->allocationSize,
                                                     info->memoryTypeIndex);
        return result;
    });
}

// Returns nothing, so it runs under guardCApi instead of guarded, which serves the commands that
// return a VkResult.
VKAPI_ATTR void VKAPI_CALL FreeMemory(VkDevice device, VkDeviceMemory memory,
                                      const VkAllocationCallbacks* allocator) {
    Tesk::guardCApi([&] {
        auto& registry = LayerRegistry::get();
        // Vulkan allows freeing a null handle. The ledger skips it, while the call is still
        // forwarded. The entry has to go first: once the driver has freed the memory, another
        // thread may be given the same handle value, and a late removal would erase the new
        // record.
        if (memory)
            registry.resources.freed(memory);
        registry.devices.require(device)->next().freeMemory(device, memory, allocator);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL CreateRenderPass(VkDevice device, const VkRenderPassCreateInfo* info,
                                                const VkAllocationCallbacks* allocator,
                                                VkRenderPass* renderPass) {
    return creationCall(device, FaultEntryPoint::CreateRenderPass, renderPass, 1,
                        [&](DeviceState& s) {
                            return s.next().createRenderPass(device, info, allocator, renderPass);
                        });
}

// One call can create several pipelines, so creationCall gets the caller's count instead of 1:
// with a count of 3, pipelines points to three handles. The whole batch is still a single call to
// the driver.
VKAPI_ATTR VkResult VKAPI_CALL CreateGraphicsPipelines(VkDevice device, VkPipelineCache cache,
                                                       uint32_t count,
                                                       const VkGraphicsPipelineCreateInfo* infos,
                                                       const VkAllocationCallbacks* allocator,
                                                       VkPipeline* pipelines) {
    return creationCall(device, FaultEntryPoint::CreateGraphicsPipelines, pipelines, count,
                        [&](DeviceState& s) {
                            return s.next().createGraphicsPipelines(device, cache, count, infos,
                                                                    allocator, pipelines);
                        });
}

VKAPI_ATTR VkResult VKAPI_CALL CreateFramebuffer(VkDevice device,
                                                 const VkFramebufferCreateInfo* info,
                                                 const VkAllocationCallbacks* allocator,
                                                 VkFramebuffer* framebuffer) {
    return creationCall(device, FaultEntryPoint::CreateFramebuffer, framebuffer, 1,
                        [&](DeviceState& s) {
                            return s.next().createFramebuffer(device, info, allocator, framebuffer);
                        });
}

VKAPI_ATTR VkResult VKAPI_CALL CreateSemaphore(VkDevice device, const VkSemaphoreCreateInfo* info,
                                               const VkAllocationCallbacks* allocator,
                                               VkSemaphore* semaphore) {
    return creationCall(device, FaultEntryPoint::CreateSemaphore, semaphore, 1,
                        [&](DeviceState& s) {
                            return s.next().createSemaphore(device, info, allocator, semaphore);
                        });
}

VKAPI_ATTR VkResult VKAPI_CALL CreateFence(VkDevice device, const VkFenceCreateInfo* info,
                                           const VkAllocationCallbacks* allocator, VkFence* fence) {
    return creationCall(device, FaultEntryPoint::CreateFence, fence, 1, [&](DeviceState& s) {
        return s.next().createFence(device, info, allocator, fence);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL CreateCommandPool(VkDevice device,
                                                 const VkCommandPoolCreateInfo* info,
                                                 const VkAllocationCallbacks* allocator,
                                                 VkCommandPool* pool) {
    return creationCall(device, FaultEntryPoint::CreateCommandPool, pool, 1, [&](DeviceState& s) {
        return s.next().createCommandPool(device, info, allocator, pool);
    });
}

// Works in two stages: the allocation goes through creationCall like other creations, and only
// after it succeeds is each new buffer registered with its device.
VKAPI_ATTR VkResult VKAPI_CALL AllocateCommandBuffers(VkDevice device,
                                                      const VkCommandBufferAllocateInfo* info,
                                                      VkCommandBuffer* buffers) {
    const VkResult result = creationCall(
        device, FaultEntryPoint::AllocateCommandBuffers, buffers, info->commandBufferCount,
        [&](DeviceState& s) { return s.next().allocateCommandBuffers(device, info, buffers); });
    // After a failure the array holds no usable handles, so nothing may be registered from it.
    if (result != VK_SUCCESS)
        return result;
    // Calls on a command buffer find their device (and its faults) through it.
    return guarded([&] {
        auto& registry = LayerRegistry::get();
        const auto state = registry.devices.require(device);
        // The state is looked up once and shared by the whole batch: a commandBufferCount of 4
        // adds four entries that lead to the same device.
        for (uint32_t i = 0; i < info->commandBufferCount; ++i)
            registry.commandBuffers.add(buffers[i], state);
        return VK_SUCCESS;
    });
}

// Forgets the buffers before the driver frees them, as their handle values may be reused by a
// later allocation.
VKAPI_ATTR void VKAPI_CALL FreeCommandBuffers(VkDevice device, VkCommandPool pool, uint32_t count,
                                              const VkCommandBuffer* buffers) {
    Tesk::guardCApi([&] {
        auto& registry = LayerRegistry::get();
        for (uint32_t i = 0; i < count; ++i) {
            // Vulkan permits null elements in this array. They have no entry to take out, but the
            // driver still receives the full array and count.
            if (buffers[i])
                registry.commandBuffers.take(buffers[i]);
        }
        registry.devices.require(device)->next().freeCommandBuffers(device, pool, count, buffers);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL CreateBuffer(VkDevice device, const VkBufferCreateInfo* info,
                                            const VkAllocationCallbacks* allocator,
                                            VkBuffer* buffer) {
    return creationCall(device, FaultEntryPoint::CreateBuffer, buffer, 1, [&](DeviceState& s) {
        const VkResult result = s.next().createBuffer(device, info, allocator, buffer);
        // Records the size and usage from the create info. The memory the buffer really needs can
        // be larger, because of alignment, and is not what is noted here.
        if (result == VK_SUCCESS)
            LayerRegistry::get().resources.created(device, *buffer, info->size, info->usage);
        return result;
    });
}

// Creates no object, so it bypasses creationCall and has no fault identifier; guarded alone wraps
// the lookup and the forwarded call.
VKAPI_ATTR VkResult VKAPI_CALL BindBufferMemory(VkDevice device, VkBuffer buffer,
                                                VkDeviceMemory memory, VkDeviceSize offset) {
    return guarded([&] {
        auto& registry = LayerRegistry::get();
        const VkResult result =
            registry.devices.require(device)->next().bindBufferMemory(device, buffer, memory, offset);
        // Links two handles the ledger was told about earlier, the buffer by CreateBuffer and the
        // memory by AllocateMemory. Only a successful bind is noted, and the offset is not passed
        // on.
        if (result == VK_SUCCESS)
            registry.resources.bound(buffer, memory);
        return result;
    });
}

// Mirrors FreeMemory: a null buffer is legal and only forwarded, and a real one leaves the ledger
// before its handle can be reused. The memory bound to it keeps its own entry, as Vulkan frees the
// two separately.
VKAPI_ATTR void VKAPI_CALL DestroyBuffer(VkDevice device, VkBuffer buffer,
                                         const VkAllocationCallbacks* allocator) {
    Tesk::guardCApi([&] {
        auto& registry = LayerRegistry::get();
        if (buffer)
            registry.resources.destroyed(buffer);
        registry.devices.require(device)->next().destroyBuffer(device, buffer, allocator);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL CreateShaderModule(VkDevice device,
                                                  const VkShaderModuleCreateInfo* info,
                                                  const VkAllocationCallbacks* allocator,
                                                  VkShaderModule* module) {
    return creationCall(device, FaultEntryPoint::CreateShaderModule, module, 1,
                        [&](DeviceState& s) {
                            return s.next().createShaderModule(device, info, allocator, module);
                        });
}

VKAPI_ATTR VkResult VKAPI_CALL
CreateDescriptorSetLayout(VkDevice device, const VkDescriptorSetLayoutCreateInfo* info,
                          const VkAllocationCallbacks* allocator, VkDescriptorSetLayout* layout) {
    return creationCall(
        device, FaultEntryPoint::CreateDescriptorSetLayout, layout, 1, [&](DeviceState& s) {
            return s.next().createDescriptorSetLayout(device, info, allocator, layout);
        });
}

VKAPI_ATTR VkResult VKAPI_CALL CreatePipelineLayout(VkDevice device,
                                                    const VkPipelineLayoutCreateInfo* info,
                                                    const VkAllocationCallbacks* allocator,
                                                    VkPipelineLayout* layout) {
    return creationCall(device, FaultEntryPoint::CreatePipelineLayout, layout, 1,
                        [&](DeviceState& s) {
                            return s.next().createPipelineLayout(device, info, allocator, layout);
                        });
}

} // namespace TeskVulkanLayer
