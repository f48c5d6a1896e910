/*
 * Brings devices and their queues into the layer's registry and takes them out again. CreateDevice
 * sends the creation down the chain and, on success, registers a DeviceState; the queue getters
 * then map each queue handle to that same state. DestroyDevice unregisters the device and whatever
 * refers to its state, shuts the state down, and destroys the device below last. That order
 * matters, because the shutdown still makes calls on the living device.
 */
#include "tools/vulkan-layer/InterceptSupport.h"
#include "tools/vulkan-layer/LayerEntryPoints.h"
#include "tools/vulkan-layer/LayerLink.h"
#include "tools/vulkan-layer/PNextChain.h"

#include <vulkan/vk_layer.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

namespace TeskVulkanLayer {
namespace {

// Compares the text, as the caller's name pointers need not equal the header's constants. An empty
// list enables nothing.
bool enables(std::span<const char* const> names, const char* extension) {
    return std::any_of(names.begin(), names.end(),
                       [extension](const char* name) { return std::strcmp(name, extension) == 0; });
}

// Creates the device below with the emulated extensions and their feature
// structures taken out, and keeps its state.
VkResult createDeviceBelow(const std::shared_ptr<InstanceState>& instance,
                           VkPhysicalDevice physicalDevice, const VkDeviceCreateInfo& info,
                           const VkAllocationCallbacks* allocator, VkDevice* device) {
    // A refusal ends the call before the loader's link is touched.
    if (const auto refused = instance->refusal(info))
        return *refused;
    // The loader passes each layer its successor in the pNext chain; without that link nothing
    // below can be reached.
    auto* link = findLayerLink<VkLayerDeviceCreateInfo>(
        info.pNext, VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO);
    if (!link)
        return VK_ERROR_INITIALIZATION_FAILED;
    // Both pointers have to be read before the link is advanced, since afterwards pLayerInfo
    // describes the next layer's successor.
    const PFN_vkGetInstanceProcAddr nextInstanceProcs =
        link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
    const PFN_vkGetDeviceProcAddr nextDeviceProcs = link->u.pLayerInfo->pfnNextGetDeviceProcAddr;
    // Without this step the next layer would read its own entry points as its successor's and call
    // itself without end.
    link->u.pLayerInfo = link->u.pLayerInfo->pNext;
    // The device does not exist yet, so vkCreateDevice has to be resolved through the instance.
    const auto createDevice = reinterpret_cast<PFN_vkCreateDevice>(
        nextInstanceProcs(instance->handle(), "vkCreateDevice"));

    const EmulatedExtensions emulated = instance->emulatedExtensions(physicalDevice);
    const auto requested = std::span(info.ppEnabledExtensionNames, info.enabledExtensionCount);
    // If the application asks for VK_KHR_swapchain and VK_KHR_present_wait and provides() is true
    // for the second, only VK_KHR_swapchain goes down.
    std::vector<const char*> extensions;
    std::copy_if(requested.begin(), requested.end(), std::back_inserter(extensions),
                 [&emulated](const char* name) { return !emulated.provides(name); });
    // A shallow copy, so the application's structure keeps its own list. `extensions` has to
    // outlive the call, because `down` only points into it.
    VkDeviceCreateInfo down = info;
    down.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    down.ppEnabledExtensionNames = extensions.data();
    VkResult result;
    {
        // The inner block ends the life of `detached` right after the creation, before the
        // device's state is built.
        const auto types = emulated.featureTypes();
        const PNextChainDetach detached(&down.pNext, types);
        result = createDevice(physicalDevice, &down, allocator, device);
    }
    // Whether present wait was enabled is judged on `requested`, as the filtered list has already
    // lost the emulated names. A failed creation registers nothing.
    if (result == VK_SUCCESS)
        LayerRegistry::get().devices.add(
            *device, std::make_shared<DeviceState>(
                         instance, *device, DeviceDispatch::load(*device, nextDeviceProcs),
                         emulated, enables(requested, VK_KHR_PRESENT_WAIT_EXTENSION_NAME)));
    return result;
}

} // namespace

VKAPI_ATTR VkResult VKAPI_CALL CreateDevice(VkPhysicalDevice physicalDevice,
                                            const VkDeviceCreateInfo* info,
                                            const VkAllocationCallbacks* allocator,
                                            VkDevice* device) {
    return guarded([&] {
        const auto instance = LayerRegistry::get().physicalDevices.require(physicalDevice);
        // Two ways to finish are handed over: the real creation, and one that only nulls the
        // handle.
        return callWithInjected(
            instance->faults()->count(FaultEntryPoint::CreateDevice),
            [&] { return createDeviceBelow(instance, physicalDevice, *info, allocator, device); },
            [&] { *device = VK_NULL_HANDLE; });
    });
}

VKAPI_ATTR void VKAPI_CALL DestroyDevice(VkDevice device, const VkAllocationCallbacks* allocator) {
    Tesk::guardCApi([&] {
        auto& registry = LayerRegistry::get();
        // Taking the state out stops new lookups of the device, while the local pointer keeps the
        // state alive to the end of this function. A null or unknown device ends here.
        const auto state = registry.devices.take(device);
        if (!state)
            return;
        // Queues and command buffers go before the shutdown, so that no call finds the state
        // through them while it is being torn down.
        registry.queues.eraseState(state);
        registry.commandBuffers.eraseState(state);
        registry.resources.forget(device);
        // Vulkan requires a device's child objects to be destroyed before the device, and the
        // layer's fences are such objects.
        state->shutdown();
        state->next().destroyDevice(device, allocator);
    });
}

VKAPI_ATTR void VKAPI_CALL GetDeviceQueue(VkDevice device, uint32_t family, uint32_t index,
                                          VkQueue* queue) {
    Tesk::guardCApi([&] {
        auto& registry = LayerRegistry::get();
        const auto state = registry.devices.require(device);
        state->next().getDeviceQueue(device, family, index, queue);
        // Asking for the same queue again yields the same handle, which is then added with the
        // same state.
        registry.queues.add(*queue, state);
        state->rememberQueue(*queue);
    });
}

VKAPI_ATTR void VKAPI_CALL GetDeviceQueue2(VkDevice device, const VkDeviceQueueInfo2* info,
                                           VkQueue* queue) {
    Tesk::guardCApi([&] {
        auto& registry = LayerRegistry::get();
        const auto state = registry.devices.require(device);
        state->next().getDeviceQueue2(device, info, queue);
        // Vulkan answers a null queue when the flags asked for differ from those the queue was
        // created with; null must not become a key in the registry.
        if (*queue) {
            registry.queues.add(*queue, state);
            state->rememberQueue(*queue);
        }
    });
}

} // namespace TeskVulkanLayer
