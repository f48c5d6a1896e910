#pragma once

#include "app/CApiGuard.h"
#include "tools/vulkan-layer/FaultEntryPoint.h"
#include "tools/vulkan-layer/InjectedResult.h"
#include "tools/vulkan-layer/LayerRegistry.h"

#include <algorithm>
#include <cstdint>

namespace TeskVulkanLayer {

// Runs the body of an intercepted call; an exception (an unknown handle, a
// failed allocation) answers VK_ERROR_INITIALIZATION_FAILED.
template <class Body>
VkResult guarded(Body&& body) {
    return Tesk::guardCApi(VK_ERROR_INITIALIZATION_FAILED, std::forward<Body>(body));
}

// One call of a physical-device entry point with its injected fault, if any.
// `callDown` takes the instance state.
template <class CallDown, class Skipped>
VkResult physicalDeviceCall(VkPhysicalDevice physicalDevice, FaultEntryPoint entryPoint,
                            CallDown callDown, Skipped skipped) {
    return guarded([&] {
        const auto instance = LayerRegistry::get().physicalDevices.require(physicalDevice);
        return callWithInjected(
            instance->faults()->count(entryPoint), [&] { return callDown(*instance); }, skipped);
    });
}

// One device-level call with the result chosen for it, if any. A lost
// device is remembered for the present waits.
template <class CallDown>
VkResult injectedDeviceCall(DeviceState& device, std::optional<VkResult> injected,
                            CallDown callDown) {
    const VkResult result = callWithInjected(injected, callDown, [] {});
    if (result == VK_ERROR_DEVICE_LOST)
        device.markLost();
    return result;
}

// The same for a device-level entry point, counted here (`callDown` takes
// the device state).
template <class CallDown>
VkResult deviceStateCall(const std::shared_ptr<DeviceState>& device, FaultEntryPoint entryPoint,
                         CallDown callDown) {
    return injectedDeviceCall(*device, device->instance().faults()->count(entryPoint),
                              [&] { return callDown(*device); });
}

template <class CallDown>
VkResult deviceCall(VkDevice device, FaultEntryPoint entryPoint, CallDown callDown) {
    return guarded([&] {
        return deviceStateCall(LayerRegistry::get().devices.require(device), entryPoint, callDown);
    });
}

// A device-level creation call: when a fault replaces it, its `count`
// outputs are null.
template <class Handle, class CallDown>
VkResult creationCall(VkDevice device, FaultEntryPoint entryPoint, Handle* outputs, uint32_t count,
                      CallDown callDown) {
    return guarded([&] {
        LayerRegistry& registry = LayerRegistry::get();
        registry.creationCalls.fetch_add(1, std::memory_order_relaxed);
        const auto state = registry.devices.require(device);
        return callWithInjected(
            state->instance().faults()->count(entryPoint), [&] { return callDown(*state); },
            [&] { std::fill_n(outputs, count, Handle{}); });
    });
}

template <class CallDown>
VkResult queueCall(VkQueue queue, FaultEntryPoint entryPoint, CallDown callDown) {
    return guarded([&] {
        return deviceStateCall(LayerRegistry::get().queues.require(queue), entryPoint, callDown);
    });
}

} // namespace TeskVulkanLayer
