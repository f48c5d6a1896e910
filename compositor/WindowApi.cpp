/*
 * Exports window creation, lookup, listing and destruction as C functions over the compositor
 * service. Creation runs both phases back to back and picks the GPU between them. It reports
 * failure as 0, while listing reports it as -1 because 0 is a valid count.
 */
#include "compositor/tesk_compositor.h"

#include "app/CApiGuard.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "compositor/DropTargetRegistry.h"
#include "compositor/WindowCreation.h"
#include "renderer/VulkanDeviceSelection.h"

#include <algorithm>

using Tesk::compositorService;
using Tesk::compositorWith;
using Tesk::guardCApi;

uint32_t tesk_create_window(const TeskWindowCreateOptions* options) {
    return guardCApi<uint32_t>(0, [&]() -> uint32_t {
        auto pending = TeskInternal::prepareWindow(options, nullptr);
        if (!pending) {
            return 0;
        }
        const Vorel::VulkanDeviceCandidate* preferred =
            Vorel::preferredVulkanDeviceCandidate(pending->creation->candidates);
        return TeskInternal::finishWindow(
            pending, preferred ? preferred->physicalDevice : VK_NULL_HANDLE, "native", nullptr);
    });
}

bool tesk_window_exists(uint32_t window) {
    return compositorWith(window) != nullptr;
}

bool tesk_destroy_window(uint32_t window) {
    return guardCApi(false, [&] {
        Tesk::Compositor* compositor = compositorWith(window);
        if (compositor == nullptr) {
            return false;
        }
        // The drop-target registry is separate from the compositor, so the window's entries there
        // are removed in a step of their own.
        TeskGlobal::dropTargets().forgetWindow(window);
        compositor->destroyWindow(window);
        return true;
    });
}

int32_t tesk_list_windows(uint32_t* ids, int32_t capacity) {
    return guardCApi<int32_t>(-1, [&]() -> int32_t {
        const Tesk::Compositor* compositor = compositorService();
        if (compositor == nullptr) {
            return -1;
        }
        const std::vector<uint32_t> windows = compositor->listWindows();
        // The full count is returned even if fewer ids fit: five windows with capacity 3 write
        // three ids and return 5. The capacity test also keeps a negative value from turning into
        // a huge size_t.
        if (ids != nullptr && capacity > 0) {
            const auto copied = std::min<std::size_t>(windows.size(), capacity);
            std::copy_n(windows.begin(), copied, ids);
        }
        return static_cast<int32_t>(windows.size());
    });
}

bool tesk_cleanup_compositor(void) {
    return guardCApi(false, [] {
        Tesk::Compositor* compositor = compositorService();
        if (compositor == nullptr) {
            return false;
        }
        compositor->cleanup();
        TeskGlobal::dropTargets().clear();
        return true;
    });
}
