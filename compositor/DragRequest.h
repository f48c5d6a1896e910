#pragma once

#include "compositor/tesk_compositor.h"
#include "platform/wayland/DragItems.h"
#include "platform/wayland/TeskDrag.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Tesk {

// Reads the C records of drag-and-drop requests into the backend's own,
// refusing what the backend must never be given.
class DragRequest {
public:
    static constexpr std::size_t maxItemBytes = 16u << 20;
    static constexpr std::size_t maxTotalBytes = 64u << 20;
    static constexpr std::size_t maxMimeTypes = 128;
    static constexpr std::size_t maxMimeTypeBytes = 255;

    // The payloads copied, or none at the first item with no MIME type, a
    // repeated one, missing bytes or too many of them.
    static std::optional<DragItems> items(const TeskDragItem* items, std::size_t count);
    // The drop target of the element, or none for a missing or oversized
    // type list, a bad type or actions other than copy, move or both.
    static std::optional<TeskDrag::Target> dropTarget(int32_t elementId,
                                                      const TeskDropTargetOptions& options);
};

} // namespace Tesk
