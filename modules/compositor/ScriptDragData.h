#pragma once

#include <quickjs.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Module {

// What a script hands to a drag: bytes under MIME types, copied out of its
// arrays, and the actions (copy 1, move 2) the drag offers.
struct ScriptDrag {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> payload;
    uint32_t actions = 0;
};

// What a drop target takes; `clear` asks to remove the element's target.
struct ScriptDropTarget {
    bool clear = false;
    std::vector<std::string> mimeTypes;
    uint32_t actions = 0;
};

inline constexpr std::size_t maxDragBytesPerType = 16u * 1024u * 1024u;
inline constexpr std::size_t maxDragBytes = 64u * 1024u * 1024u;
inline constexpr int32_t maxDropMimeTypes = 128;

// Readers of the script thread. Refusals throw qjs::exception with an
// InternalError of the documented text pending; what the script's own
// values throw passes on unchanged.

// The options' `actions`: absent is copy; otherwise an array of "copy" and
// "move" naming at least one of them.
uint32_t readDragActions(JSContext* ctx, JSValueConst options);
// startDrag's options {data: {mimeType: Uint8Array, ...}, actions}.
ScriptDrag readScriptDrag(JSContext* ctx, JSValueConst options);
// setDropTarget's options {mimeTypes, actions}; null or undefined clears.
ScriptDropTarget readDropTarget(JSContext* ctx, JSValueConst options);

} // namespace Module
