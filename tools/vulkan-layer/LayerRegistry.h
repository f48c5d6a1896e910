#pragma once

#include "tools/vulkan-layer/DeviceState.h"
#include "tools/vulkan-layer/HandleMap.h"
#include "tools/vulkan-layer/InstanceState.h"
#include "tools/vulkan-layer/ResourceLedger.h"

#include <atomic>
#include <cstdint>

namespace TeskVulkanLayer {

// The layer's state for every handle it has seen, process-wide.
struct LayerRegistry {
    HandleMap<VkInstance, InstanceState> instances;
    HandleMap<VkPhysicalDevice, InstanceState> physicalDevices;
    HandleMap<VkDevice, DeviceState> devices;
    HandleMap<VkQueue, DeviceState> queues;
    // Command buffers allocated through this layer; a pool's destruction
    // leaves its entries until the device goes or the handle is reused.
    HandleMap<VkCommandBuffer, DeviceState> commandBuffers;
    // Object creations through the layer's creation entry points, over every
    // device of the process; read by benchmarks through
    // teskVulkanLayerCreationCalls.
    std::atomic<std::uint64_t> creationCalls{0};
    // Memory and buffers that exist; read through teskVulkanLayerLiveBuffers
    // and teskVulkanLayerLiveMemoryBytes.
    ResourceLedger resources;
    // Direct-display calls handed a descriptor that was not open (one the
    // driver closed, say); read through teskVulkanLayerClosedDescriptorCalls.
    std::atomic<std::uint64_t> closedDescriptorCalls{0};

    static LayerRegistry& get();
};

} // namespace TeskVulkanLayer
