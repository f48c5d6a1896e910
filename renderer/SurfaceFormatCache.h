#pragma once

#include <vulkan/vulkan_core.h>

#include <vector>

namespace Vorel {

// The formats a window surface offers on a GPU, asked of the driver once per
// surface. Some drivers' Wayland code makes a wl_registry on the window's
// connection for every format query; the compositor keeps each one for the
// connection's life and sends it every later global, so a query per swapchain
// build lets a long-running window fill the connection until it is dropped.
class SurfaceFormatCache {
public:
    // One call with room for every format drivers offer; the counting form
    // only when that was not enough. Empty when the query fails.
    static std::vector<VkSurfaceFormatKHR> query(VkPhysicalDevice physicalDevice,
                                                 VkSurfaceKHR surface);

    // The remembered formats of this pair, else queried (and remembered when
    // the query found any).
    const std::vector<VkSurfaceFormatKHR>& formats(VkPhysicalDevice physicalDevice,
                                                   VkSurfaceKHR surface);
    void remember(VkPhysicalDevice physicalDevice, VkSurfaceKHR surface,
                  std::vector<VkSurfaceFormatKHR> formats);
    // The surface or the GPU went; a new one may reuse the handle.
    void forget();

private:
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    std::vector<VkSurfaceFormatKHR> formats_;
};

} // namespace Vorel
