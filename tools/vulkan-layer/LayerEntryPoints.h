/*
 * Declares the layer's own versions of Vulkan commands, grouped by the objects they act on. They
 * share the signature and calling convention of the real commands, because callers reach them
 * through function pointers of the matching PFN types; changing a parameter here breaks such
 * callers without a compile error on their side. Handles tie the groups together: creating an
 * instance registers its state, listing physical devices registers them, and the later lookups by
 * handle depend on that. Commands returning VkResult can answer with an injected code, while void
 * commands can only alter their outputs.
 */
#pragma once

#include <vulkan/vulkan_core.h>

// The calls this layer intercepts, named after the Vulkan commands.
namespace TeskVulkanLayer {

// Instances and physical devices
VKAPI_ATTR VkResult VKAPI_CALL CreateInstance(const VkInstanceCreateInfo* info,
                                              const VkAllocationCallbacks* allocator,
                                              VkInstance* instance);
// A handle without registered state returns without calling down. Otherwise the instance's
// physical devices are forgotten along with it.
VKAPI_ATTR void VKAPI_CALL DestroyInstance(VkInstance instance,
                                           const VkAllocationCallbacks* allocator);
// Physical devices become known to the layer here or in the group version below;
// physicalDeviceCall fails with VK_ERROR_INITIALIZATION_FAILED for one the registry lacks.
VKAPI_ATTR VkResult VKAPI_CALL EnumeratePhysicalDevices(VkInstance instance, uint32_t* count,
                                                        VkPhysicalDevice* devices);
// Devices sit inside the groups, each group holding physicalDeviceCount valid entries of a
// fixed-size array; entries past that count must not be read.
VKAPI_ATTR VkResult VKAPI_CALL EnumeratePhysicalDeviceGroups(
    VkInstance instance, uint32_t* count, VkPhysicalDeviceGroupProperties* groups);
// A null layerName asks about the device itself, a name about that one layer. As with other
// listings, null `properties` asks only for the count.
VKAPI_ATTR VkResult VKAPI_CALL
EnumerateDeviceExtensionProperties(VkPhysicalDevice physicalDevice, const char* layerName,
                                   uint32_t* count, VkExtensionProperties* properties);
// There is no result to inject here, so a hidden feature can show only as VK_FALSE in the output
// chain.
VKAPI_ATTR void VKAPI_CALL GetPhysicalDeviceFeatures2(VkPhysicalDevice physicalDevice,
                                                      VkPhysicalDeviceFeatures2* features);
// The device UUID is in a VkPhysicalDeviceIDProperties chained to `properties`, not in the base
// structure.
VKAPI_ATTR void VKAPI_CALL GetPhysicalDeviceProperties2(VkPhysicalDevice physicalDevice,
                                                        VkPhysicalDeviceProperties2* properties);

// Surface queries
VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceSupportKHR(VkPhysicalDevice physicalDevice,
                                                                  uint32_t queueFamily,
                                                                  VkSurfaceKHR surface,
                                                                  VkBool32* supported);
// A currentExtent of 0xFFFFFFFF by 0xFFFFFFFF is no real size: it means the swapchain's extent
// will decide.
VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceCapabilitiesKHR(
    VkPhysicalDevice physicalDevice, VkSurfaceKHR surface, VkSurfaceCapabilitiesKHR* capabilities);
// The surface comes inside surfaceInfo, and both structures may carry extension chains.
VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceCapabilities2KHR(
    VkPhysicalDevice physicalDevice, const VkPhysicalDeviceSurfaceInfo2KHR* surfaceInfo,
    VkSurfaceCapabilities2KHR* capabilities);
// On input `count` is the room in `formats`, on output the number written; too little room gives
// VK_INCOMPLETE, which is not an error.
VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceFormatsKHR(VkPhysicalDevice physicalDevice,
                                                                  VkSurfaceKHR surface,
                                                                  uint32_t* count,
                                                                  VkSurfaceFormatKHR* formats);
// The caller sets sType and pNext in each element beforehand, so code that fills the array must
// write only the surfaceFormat part.
VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceFormats2KHR(
    VkPhysicalDevice physicalDevice, const VkPhysicalDeviceSurfaceInfo2KHR* surfaceInfo,
    uint32_t* count, VkSurfaceFormat2KHR* formats);
// VK_PRESENT_MODE_FIFO_KHR is the one mode an application may count on for a supported surface.
VKAPI_ATTR VkResult VKAPI_CALL
GetPhysicalDeviceSurfacePresentModesKHR(VkPhysicalDevice physicalDevice, VkSurfaceKHR surface,
                                        uint32_t* count, VkPresentModeKHR* modes);

// Direct displays
VKAPI_ATTR VkResult VKAPI_CALL GetDrmDisplayEXT(VkPhysicalDevice physicalDevice, int32_t drmFd,
                                                uint32_t connectorId, VkDisplayKHR* display);
// drmFd stays the caller's and needs DRM master rights on the device; success gives the
// application control of the display.
VKAPI_ATTR VkResult VKAPI_CALL AcquireDrmDisplayEXT(VkPhysicalDevice physicalDevice, int32_t drmFd,
                                                    VkDisplayKHR display);
// Gives back a display acquired earlier, so others can use it again.
VKAPI_ATTR VkResult VKAPI_CALL ReleaseDisplayEXT(VkPhysicalDevice physicalDevice,
                                                 VkDisplayKHR display);
// The display handles listed here are the ones the mode and plane calls below take.
VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceDisplayPropertiesKHR(
    VkPhysicalDevice physicalDevice, uint32_t* count, VkDisplayPropertiesKHR* properties);
VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceDisplayProperties2KHR(
    VkPhysicalDevice physicalDevice, uint32_t* count, VkDisplayProperties2KHR* properties);
// A plane's position in this list is the planeIndex of the later calls: the third entry is plane
// 2.
VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceDisplayPlanePropertiesKHR(
    VkPhysicalDevice physicalDevice, uint32_t* count, VkDisplayPlanePropertiesKHR* properties);
VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceDisplayPlaneProperties2KHR(
    VkPhysicalDevice physicalDevice, uint32_t* count, VkDisplayPlaneProperties2KHR* properties);
// planeIndex must lie below the number of planes listed for the device. An empty result means no
// display can use that plane.
VKAPI_ATTR VkResult VKAPI_CALL GetDisplayPlaneSupportedDisplaysKHR(VkPhysicalDevice physicalDevice,
                                                                   uint32_t planeIndex,
                                                                   uint32_t* count,
                                                                   VkDisplayKHR* displays);
// Refresh rates are in millihertz, so 60000 stands for 60 Hz.
VKAPI_ATTR VkResult VKAPI_CALL GetDisplayModePropertiesKHR(VkPhysicalDevice physicalDevice,
                                                           VkDisplayKHR display, uint32_t* count,
                                                           VkDisplayModePropertiesKHR* properties);
VKAPI_ATTR VkResult VKAPI_CALL
GetDisplayModeProperties2KHR(VkPhysicalDevice physicalDevice, VkDisplayKHR display, uint32_t* count,
                             VkDisplayModeProperties2KHR* properties);
// The answer holds for the pair of mode and plane; another mode on the same plane can have other
// limits.
VKAPI_ATTR VkResult VKAPI_CALL
GetDisplayPlaneCapabilitiesKHR(VkPhysicalDevice physicalDevice, VkDisplayModeKHR mode,
                               uint32_t planeIndex, VkDisplayPlaneCapabilitiesKHR* capabilities);
// Mode and plane index travel inside `info` here instead of as arguments.
VKAPI_ATTR VkResult VKAPI_CALL
GetDisplayPlaneCapabilities2KHR(VkPhysicalDevice physicalDevice, const VkDisplayPlaneInfo2KHR* info,
                                VkDisplayPlaneCapabilities2KHR* capabilities);
// Vulkan has no command to destroy a mode, so the handle needs no matching release.
VKAPI_ATTR VkResult VKAPI_CALL CreateDisplayModeKHR(VkPhysicalDevice physicalDevice,
                                                    VkDisplayKHR display,
                                                    const VkDisplayModeCreateInfoKHR* info,
                                                    const VkAllocationCallbacks* allocator,
                                                    VkDisplayModeKHR* mode);
// Takes the instance, not a physical device, since surfaces belong to instances; the mode and
// plane are in `info`.
VKAPI_ATTR VkResult VKAPI_CALL
CreateDisplayPlaneSurfaceKHR(VkInstance instance, const VkDisplaySurfaceCreateInfoKHR* info,
                             const VkAllocationCallbacks* allocator, VkSurfaceKHR* surface);
// Swapchains made for the surface must be gone first. A null surface is allowed and destroys
// nothing.
VKAPI_ATTR void VKAPI_CALL DestroySurfaceKHR(VkInstance instance, VkSurfaceKHR surface,
                                             const VkAllocationCallbacks* allocator);

// Devices and queues
VKAPI_ATTR VkResult VKAPI_CALL CreateDevice(VkPhysicalDevice physicalDevice,
                                            const VkDeviceCreateInfo* info,
                                            const VkAllocationCallbacks* allocator,
                                            VkDevice* device);
// Objects made from the device must already be destroyed, and no queue of it may still be working.
VKAPI_ATTR void VKAPI_CALL DestroyDevice(VkDevice device, const VkAllocationCallbacks* allocator);
// Asking twice for the same family and index gives the same handle, so a queue may arrive here
// repeatedly. queueCall finds the device through this handle and fails for a queue the registry
// does not hold.
VKAPI_ATTR void VKAPI_CALL GetDeviceQueue(VkDevice device, uint32_t family, uint32_t index,
                                          VkQueue* queue);
// Needed for queues created with flags, which GetDeviceQueue may not return.
VKAPI_ATTR void VKAPI_CALL GetDeviceQueue2(VkDevice device, const VkDeviceQueueInfo2* info,
                                           VkQueue* queue);

// Submission and waits
VKAPI_ATTR VkResult VKAPI_CALL QueueSubmit(VkQueue queue, uint32_t count,
                                           const VkSubmitInfo* submits, VkFence fence);
// Stage masks and timeline values sit beside each semaphore, where VkSubmitInfo uses parallel
// arrays and a chained structure.
VKAPI_ATTR VkResult VKAPI_CALL QueueSubmit2(VkQueue queue, uint32_t count,
                                            const VkSubmitInfo2* submits, VkFence fence);
// The fences must not belong to a submission that is still pending.
VKAPI_ATTR VkResult VKAPI_CALL ResetFences(VkDevice device, uint32_t count, const VkFence* fences);
// Has neither device nor queue as a parameter, so only the command buffer can lead to the device's
// state.
VKAPI_ATTR VkResult VKAPI_CALL EndCommandBuffer(VkCommandBuffer commandBuffer);
// The timeout is in nanoseconds, and 0 only polls. VK_TIMEOUT is a positive code, so a check for
// negative results does not see it as a failure.
VKAPI_ATTR VkResult VKAPI_CALL WaitForFences(VkDevice device, uint32_t count, const VkFence* fences,
                                             VkBool32 waitAll, uint64_t timeout);
// Works on timeline semaphores; a flag in `info` selects waiting for any one of them instead of
// all.
VKAPI_ATTR VkResult VKAPI_CALL WaitSemaphores(VkDevice device, const VkSemaphoreWaitInfo* info,
                                              uint64_t timeout);
VKAPI_ATTR VkResult VKAPI_CALL GetSemaphoreCounterValue(VkDevice device, VkSemaphore semaphore,
                                                        uint64_t* value);

// Swapchains and presentation
VKAPI_ATTR VkResult VKAPI_CALL CreateSwapchainKHR(VkDevice device,
                                                  const VkSwapchainCreateInfoKHR* info,
                                                  const VkAllocationCallbacks* allocator,
                                                  VkSwapchainKHR* swapchain);
// The images belong to the swapchain: the application must not destroy them itself.
VKAPI_ATTR VkResult VKAPI_CALL GetSwapchainImagesKHR(VkDevice device, VkSwapchainKHR swapchain,
                                                     uint32_t* count, VkImage* images);
// Images acquired from the swapchain must no longer be in use by the device.
VKAPI_ATTR void VKAPI_CALL DestroySwapchainKHR(VkDevice device, VkSwapchainKHR swapchain,
                                               const VkAllocationCallbacks* allocator);
// VK_SUBOPTIMAL_KHR still hands over an image. callWithInjected therefore makes the real call
// before it answers that code, so imageIndex is filled.
VKAPI_ATTR VkResult VKAPI_CALL AcquireNextImageKHR(VkDevice device, VkSwapchainKHR swapchain,
                                                   uint64_t timeout, VkSemaphore semaphore,
                                                   VkFence fence, uint32_t* imageIndex);
// Timeout, semaphore and fence move into `info`, which adds a device mask for device groups.
VKAPI_ATTR VkResult VKAPI_CALL AcquireNextImage2KHR(VkDevice device,
                                                    const VkAcquireNextImageInfoKHR* info,
                                                    uint32_t* imageIndex);
// One call can present to several swapchains; the optional pResults array then holds a result for
// each, besides the overall one returned.
VKAPI_ATTR VkResult VKAPI_CALL QueuePresentKHR(VkQueue queue, const VkPresentInfoKHR* info);
// presentId is the value the application attached to an earlier present of this swapchain;
// reaching a greater one also ends the wait.
VKAPI_ATTR VkResult VKAPI_CALL WaitForPresentKHR(VkDevice device, VkSwapchainKHR swapchain,
                                                 uint64_t presentId, uint64_t timeout);

// Object creation
VKAPI_ATTR VkResult VKAPI_CALL CreateImageView(VkDevice device, const VkImageViewCreateInfo* info,
                                               const VkAllocationCallbacks* allocator,
                                               VkImageView* view);
VKAPI_ATTR VkResult VKAPI_CALL CreateImage(VkDevice device, const VkImageCreateInfo* info,
                                           const VkAllocationCallbacks* allocator, VkImage* image);
// Drivers limit the number of live allocations, so failure here is an ordinary case for an
// application.
VKAPI_ATTR VkResult VKAPI_CALL AllocateMemory(VkDevice device, const VkMemoryAllocateInfo* info,
                                              const VkAllocationCallbacks* allocator,
                                              VkDeviceMemory* memory);
VKAPI_ATTR VkResult VKAPI_CALL CreateRenderPass(VkDevice device, const VkRenderPassCreateInfo* info,
                                                const VkAllocationCallbacks* allocator,
                                                VkRenderPass* renderPass);
// Writes `count` handles. On failure some pipelines may still have been created; the rest are
// null, so the caller must check each element.
VKAPI_ATTR VkResult VKAPI_CALL CreateGraphicsPipelines(VkDevice device, VkPipelineCache cache,
                                                       uint32_t count,
                                                       const VkGraphicsPipelineCreateInfo* infos,
                                                       const VkAllocationCallbacks* allocator,
                                                       VkPipeline* pipelines);
VKAPI_ATTR VkResult VKAPI_CALL CreateFramebuffer(VkDevice device,
                                                 const VkFramebufferCreateInfo* info,
                                                 const VkAllocationCallbacks* allocator,
                                                 VkFramebuffer* framebuffer);
// Makes a binary semaphore unless a chained VkSemaphoreTypeCreateInfo asks for a timeline one.
VKAPI_ATTR VkResult VKAPI_CALL CreateSemaphore(VkDevice device, const VkSemaphoreCreateInfo* info,
                                               const VkAllocationCallbacks* allocator,
                                               VkSemaphore* semaphore);
// A flag can create the fence already signalled, so that the first wait on it returns at once.
VKAPI_ATTR VkResult VKAPI_CALL CreateFence(VkDevice device, const VkFenceCreateInfo* info,
                                           const VkAllocationCallbacks* allocator, VkFence* fence);
VKAPI_ATTR VkResult VKAPI_CALL CreateCommandPool(VkDevice device,
                                                 const VkCommandPoolCreateInfo* info,
                                                 const VkAllocationCallbacks* allocator,
                                                 VkCommandPool* pool);
// The number of buffers is in `info`, not an argument, and allocation is all or nothing: on
// failure every element is null.
VKAPI_ATTR VkResult VKAPI_CALL AllocateCommandBuffers(VkDevice device,
                                                      const VkCommandBufferAllocateInfo* info,
                                                      VkCommandBuffer* buffers);
// Null elements are allowed and skipped, so an array from a failed allocation can be passed here.
VKAPI_ATTR void VKAPI_CALL FreeCommandBuffers(VkDevice device, VkCommandPool pool, uint32_t count,
                                              const VkCommandBuffer* buffers);
VKAPI_ATTR VkResult VKAPI_CALL CreateBuffer(VkDevice device, const VkBufferCreateInfo* info,
                                            const VkAllocationCallbacks* allocator,
                                            VkBuffer* buffer);
// A buffer can be bound only once, and the offset must meet the alignment its memory requirements
// give.
VKAPI_ATTR VkResult VKAPI_CALL BindBufferMemory(VkDevice device, VkBuffer buffer,
                                                VkDeviceMemory memory, VkDeviceSize offset);
VKAPI_ATTR void VKAPI_CALL DestroyBuffer(VkDevice device, VkBuffer buffer,
                                         const VkAllocationCallbacks* allocator);
// Buffers and images bound to this memory must not be used afterwards. Memory that is still mapped
// is unmapped by the call.
VKAPI_ATTR void VKAPI_CALL FreeMemory(VkDevice device, VkDeviceMemory memory,
                                      const VkAllocationCallbacks* allocator);
// The code size in `info` is in bytes although the code is an array of 32-bit words: 5 words give
// 20.
VKAPI_ATTR VkResult VKAPI_CALL CreateShaderModule(VkDevice device,
                                                  const VkShaderModuleCreateInfo* info,
                                                  const VkAllocationCallbacks* allocator,
                                                  VkShaderModule* module);
VKAPI_ATTR VkResult VKAPI_CALL
CreateDescriptorSetLayout(VkDevice device, const VkDescriptorSetLayoutCreateInfo* info,
                          const VkAllocationCallbacks* allocator, VkDescriptorSetLayout* layout);
// The place of a set layout in the array is its set number in the shaders.
VKAPI_ATTR VkResult VKAPI_CALL CreatePipelineLayout(VkDevice device,
                                                    const VkPipelineLayoutCreateInfo* info,
                                                    const VkAllocationCallbacks* allocator,
                                                    VkPipelineLayout* layout);

// Lookups
VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetInstanceProcAddr(VkInstance instance, const char* name);
// Pointers returned here are used for the device directly, so a command missing from this lookup
// can bypass the layer even when the instance lookup knows it.
VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetDeviceProcAddr(VkDevice device, const char* name);

} // namespace TeskVulkanLayer
