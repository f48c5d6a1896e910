#pragma once

#include <cstdint>

namespace TeskVulkanLayer {

// A value for a non-dispatchable handle that this layer makes itself (a
// display, a mode, a surface): unique in the process, never zero, and never
// passed to the layers below.
uint64_t nextLayerHandleValue();

template <class Handle>
Handle newLayerHandle() {
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(nextLayerHandleValue()));
}

template <class Handle>
uint64_t layerHandleValue(Handle handle) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

} // namespace TeskVulkanLayer
