/*
 * Intercepts creation and destruction of instances and the listing of their physical devices.
 * CreateInstance reads the fault settings, calls down the layer chain and registers an
 * InstanceState; the enumeration calls then tie each physical device to that state, and
 * DestroyInstance removes both. The registry is shared by the whole process, so other intercepted
 * calls can get from a bare handle to its state.
 */
#include "tools/vulkan-layer/FaultVariable.h"
#include "tools/vulkan-layer/InterceptSupport.h"
#include "tools/vulkan-layer/LayerEntryPoints.h"
#include "tools/vulkan-layer/LayerLink.h"

#include <vulkan/vk_layer.h>

#include <chrono>
#include <span>
#include <string>
#include <thread>

namespace TeskVulkanLayer {
namespace {

// Calls that receive only a VkPhysicalDevice find the next layer's entry points and the fault
// counters through this mapping.
void rememberPhysicalDevices(const std::shared_ptr<InstanceState>& instance,
                             std::span<const VkPhysicalDevice> devices) {
    for (VkPhysicalDevice device : devices)
        LayerRegistry::get().physicalDevices.add(device, instance);
}

} // namespace

VKAPI_ATTR VkResult VKAPI_CALL CreateInstance(const VkInstanceCreateInfo* info,
                                              const VkAllocationCallbacks* allocator,
                                              VkInstance* instance) {
    return guarded([&] {
        // Read anew for every instance, so that one process can try several settings.
        FaultConfig config;
        // The text is kept in the state, where faults() compares it with the variable to notice a
        // change.
        std::string faults;
        if (!readFaultVariable(config, faults))
            return VK_ERROR_INITIALIZATION_FAILED;
        std::this_thread::sleep_for(std::chrono::milliseconds(config.instanceDelayMs));
        auto* link = findLayerLink<VkLayerInstanceCreateInfo>(
            info->pNext, VK_STRUCTURE_TYPE_LOADER_INSTANCE_CREATE_INFO);
        if (!link)
            return VK_ERROR_INITIALIZATION_FAILED;
        // Read before the link moves on, as afterwards pLayerInfo describes the layer below.
        const PFN_vkGetInstanceProcAddr next = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
        // The next layer searches the same chain, so it must find its own link there; left alone,
        // it would find this layer's.
        link->u.pLayerInfo = link->u.pLayerInfo->pNext;
        // No instance exists yet, and Vulkan allows this command to be looked up with a null one.
        const auto createInstance =
            reinterpret_cast<PFN_vkCreateInstance>(next(VK_NULL_HANDLE, "vkCreateInstance"));
        const VkResult result = createInstance(info, allocator, instance);
        if (result == VK_SUCCESS)
            LayerRegistry::get().instances.add(
                *instance, std::make_shared<InstanceState>(
                               *instance, InstanceDispatch::load(*instance, next), config,
                               faults));
        return result;
    });
}

VKAPI_ATTR void VKAPI_CALL DestroyInstance(VkInstance instance,
                                           const VkAllocationCallbacks* allocator) {
    Tesk::guardCApi([&] {
        auto& registry = LayerRegistry::get();
        // Taken out before the call down, because the driver may reuse a freed handle value for a
        // new instance. The local pointer keeps the dispatch table alive until the call returns.
        const auto state = registry.instances.take(instance);
        if (!state)
            return;
        registry.physicalDevices.eraseState(state);
        state->next().destroyInstance(instance, allocator);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL EnumeratePhysicalDevices(VkInstance instance, uint32_t* count,
                                                        VkPhysicalDevice* devices) {
    return guarded([&] {
        const auto state = LayerRegistry::get().instances.require(instance);
        const VkResult result = state->next().enumeratePhysicalDevices(instance, count, devices);
        // Null `devices` only asks for the count. VK_INCOMPLETE is positive and passes: with room
        // for 1 of 2 devices, *count is 1 and that device is registered.
        if (devices && result >= 0) {
            rememberPhysicalDevices(state, std::span(devices, *count));
            // Only a complete list tells each device's place.
            if (result == VK_SUCCESS)
                state->rememberDeviceOrder(std::span(devices, *count));
        }
        return result;
    });
}

VKAPI_ATTR VkResult VKAPI_CALL EnumeratePhysicalDeviceGroups(
    VkInstance instance, uint32_t* count, VkPhysicalDeviceGroupProperties* groups) {
    return guarded([&] {
        const auto state = LayerRegistry::get().instances.require(instance);
        const VkResult result =
            state->next().enumeratePhysicalDeviceGroups(instance, count, groups);
        // A device found only through its group must be registered too. Its place is not recorded
        // here, so uuidOverride() uses the general setting for it until a full device list
        // arrives.
        if (groups && result >= 0) {
            for (const auto& group : std::span(groups, *count))
                rememberPhysicalDevices(
                    state, std::span(group.physicalDevices, group.physicalDeviceCount));
        }
        return result;
    });
}

} // namespace TeskVulkanLayer
