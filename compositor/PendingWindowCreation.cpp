/*
 * Destroys a Vulkan surface nobody took over, then releases the window, the output and finally the
 * lease.
 */
#include "compositor/PendingWindowCreation.h"

namespace Tesk {

PendingWindowCreation::~PendingWindowCreation() {
    if (surface != VK_NULL_HANDLE && instance != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(instance, surface, nullptr);
    }
    window.reset();
    output.reset();
    lease.reset();
}

} // namespace Tesk
