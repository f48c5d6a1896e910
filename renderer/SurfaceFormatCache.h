#pragma once

#include <vulkan/vulkan_core.h>

#include <vector>

namespace Vorel {

// The formats a window surface offers on a GPU, asked of the driver once.
// Some drivers' Wayland code makes a wl_registry on the window's connection
// for every format query; the compositor keeps each one for the
// connection's life and sends it every later global, so a query per
// swapchain build or per window lets a long-running process fill the
// connection until it is dropped.
class SurfaceFormatCache {
public:
    // What remembered formats answer for: the surface they were asked of, or
    // every surface of its display connection (the drivers' Wayland code
    // answers from the connection's buffer formats alone).
    enum class Scope { Surface, Display };

    explicit SurfaceFormatCache(Scope scope = Scope::Surface) : scope_(scope) {}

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
    // The surface, the connection or the GPU went; a new one may reuse the
    // handle.
    void forget();

private:
    struct Entry {
        VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        std::vector<VkSurfaceFormatKHR> formats;
    };

    Entry* find(VkPhysicalDevice physicalDevice, VkSurfaceKHR surface);

    Scope scope_;
    // One per GPU; of one surface only in the surface scope.
    std::vector<Entry> entries_;
};

} // namespace Vorel
