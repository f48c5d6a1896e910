#include "tools/vulkan-layer/LayerHandle.h"

#include <atomic>

namespace TeskVulkanLayer {

uint64_t nextLayerHandleValue() {
    // Far from the small numbers a driver's own handles may take.
    static std::atomic<uint64_t> next{0x7e5c000000000000ull};
    return next.fetch_add(1) + 1;
}

} // namespace TeskVulkanLayer
