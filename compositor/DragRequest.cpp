/*
 * Copies C drag records into the backend's types, giving nothing at the first bad entry, so a
 * caller gets the whole request or none of it.
 */
#include "compositor/DragRequest.h"

#include <cstring>

namespace Tesk {

std::optional<DragItems> DragRequest::items(const TeskDragItem* items, std::size_t count) {
    DragItems payloads;
    std::size_t total = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const TeskDragItem& item = items[index];
        // total never exceeds maxTotalBytes, so the subtraction cannot wrap: four items of 16 MiB
        // leave 0, and a fifth of one byte is refused while an empty one still fits.
        if (item.mimeType == nullptr || item.mimeType[0] == '\0' ||
            (item.data == nullptr && item.size != 0) || item.size > maxItemBytes ||
            item.size > maxTotalBytes - total || payloads.contains(item.mimeType)) {
            return std::nullopt;
        }
        total += item.size;
        const uint8_t* bytes = item.size == 0 ? nullptr : item.data;
        payloads.emplace(item.mimeType, std::vector<uint8_t>(bytes, bytes + item.size));
    }
    return payloads;
}

std::optional<TeskDrag::Target> DragRequest::dropTarget(int32_t elementId,
                                                        const TeskDropTargetOptions& options) {
    const uint32_t actions = options.actions;
    if (options.mimeTypes == nullptr || options.mimeTypeCount == 0 ||
        options.mimeTypeCount > maxMimeTypes || actions == 0 ||
        (actions & ~uint32_t{TeskDrag::copy | TeskDrag::move}) != 0) {
        return std::nullopt;
    }
    TeskDrag::Target target;
    target.elementId = elementId;
    target.actions = actions;
    for (std::size_t index = 0; index < options.mimeTypeCount; ++index) {
        const char* type = options.mimeTypes[index];
        // Reading stops after 256 bytes, enough to tell a type of 255 from a longer one without
        // scanning to its end; a null type counts as length 0 and is refused too.
        const std::size_t length = type == nullptr ? 0 : strnlen(type, maxMimeTypeBytes + 1);
        if (length == 0 || length > maxMimeTypeBytes) {
            return std::nullopt;
        }
        target.mimeTypes.emplace_back(type, length);
    }
    return target;
}

} // namespace Tesk
