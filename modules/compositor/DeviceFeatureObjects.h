#pragma once

#include "scripting/qjs/Value.h"

#include <vulkan/vulkan_core.h>

namespace Vorel {
struct VulkanDeviceCandidate;
}

namespace Module {

// What a GPU supports, for a deviceSelector, under the Vulkan standard's
// own member names and in its order. Script thread.

// {core, vulkan11, vulkan12, vulkan13, presentation}: objects of booleans.
qjs::Value featuresToJs(JSContext* ctx, const Vorel::VulkanDeviceCandidate& candidate);

// Every limit: the 32-bit numbers, then the 64-bit sizes as BigInts, then
// the arrays, then the three booleans.
qjs::Value limitsToJs(JSContext* ctx, const VkPhysicalDeviceLimits& limits);

} // namespace Module
