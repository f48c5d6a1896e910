#pragma once

#include "compositor/PendingWindow.h"
#include "compositor/tesk_compositor.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <string>

namespace TeskInternal {

// The first creation phase, on the main thread: reserves the backend, makes
// the window's surface in its role, and its Vulkan instance and surface, and
// lists the GPUs for it. Null with the reason in `error` (may be null).
std::unique_ptr<PendingWindow> prepareWindow(const TeskWindowCreateOptions* options,
                                             std::string* error);

// The second phase, on the main thread: builds the renderer on `device`
// (null: the renderer's own choice), registers the window and wires it. The
// window id, or 0 with the reason in `error`; an incomplete pending window
// is left to its owner.
uint32_t finishWindow(std::unique_ptr<PendingWindow>& pending, VkPhysicalDevice device,
                      const char* sourceLabel, std::string* error);

} // namespace TeskInternal
