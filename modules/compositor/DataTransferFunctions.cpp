/*
 * Connects scripts to the clipboard and to drag and drop. Calls from scripts first have their
 * arguments read into plain C++ values, then run as asynchronous tasks that call the C compositor
 * interface and report an AsyncResult. Drag events go the other way: the callback copies the
 * event, and a script thread task turns that copy into a script object and triggers the event.
 */
#include "modules/compositor/DataTransferFunctions.h"

#include "compositor/tesk_compositor.h"
#include "modules/compositor/ClipboardText.h"
#include "modules/compositor/ExportTable.h"
#include "modules/compositor/MainThreadResults.h"
#include "modules/compositor/ObjectBuilder.h"
#include "modules/compositor/ScriptDragData.h"
#include "scripting/Scripting.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Module {

namespace {

using Vorel::AsyncResult;

constexpr const char* clipboardUnavailable =
    "Clipboard unavailable (native Wayland selection failed)";

// Owns the text and bytes that a TeskDragEvent only points to, so that the event can wait for the
// script thread after the callback has returned.
struct DragEventCopy {
    uint32_t windowId = 0;
    int32_t elementId = -1;
    std::string phase;
    std::string mimeType;
    float x = 0.0f;
    float y = 0.0f;
    float localX = 0.0f;
    float localY = 0.0f;
    uint32_t action = 0;
    std::vector<uint8_t> data;
};

// The values are compared whole, not as bits: 3 gives "none", just as 0 does.
const char* actionName(uint32_t action) {
    if (action == 1) {
        return "copy";
    }
    return action == 2 ? "move" : "none";
}

AsyncResult readClipboard(std::string& text) {
    std::vector<char> buffer(clipboardReadCapacity, '\0');
    const int32_t length = tesk_get_clipboard_text(buffer.data(), buffer.size());
    // Only a negative length means failure; 0 is a successful read of empty text.
    if (length < 0) {
        return AsyncResult::failure(clipboardUnavailable);
    }
    // With a capacity of 1048576, a length of 1048575 counts as a full buffer, and a character cut
    // off at its end is dropped.
    text = clipboardTextFrom(buffer.data(), static_cast<std::size_t>(length), buffer.size());
    return AsyncResult::success();
}

AsyncResult startDrag(uint32_t windowId, const ScriptDrag& drag) {
    std::vector<TeskDragItem> items;
    items.reserve(drag.payload.size());
    // Bound by reference because the items only borrow: a copy would die with each pass and leave
    // its pointers dangling. For the same reason drag must stay unchanged until tesk_start_drag
    // returns.
    for (const auto& [mimeType, bytes] : drag.payload) {
        items.push_back({mimeType.c_str(), bytes.data(), bytes.size()});
    }
    const bool started = tesk_start_drag(windowId, items.data(), items.size(), drag.actions);
    if (!started) {
        return AsyncResult::failure("Cannot start drag: an active pointer or touch press and a "
                                    "Wayland data device are required");
    }
    return AsyncResult::success(true);
}

AsyncResult setDropTarget(uint32_t windowId, int32_t elementId, const ScriptDropTarget& target) {
    std::vector<const char*> mimeTypes;
    for (const std::string& mimeType : target.mimeTypes) {
        mimeTypes.push_back(mimeType.c_str());
    }
    const TeskDropTargetOptions options{mimeTypes.data(), mimeTypes.size(), target.actions};
    // Clearing is expressed by a null options pointer; the types and actions gathered above are
    // then not passed on.
    const bool set = tesk_set_drop_target(windowId, elementId, target.clear ? nullptr : &options);
    return confirmed(set, "Could not set drop target");
}

qjs::Value dragEventToJs(JSContext* ctx, const DragEventCopy& event) {
    ObjectBuilder payload(ctx);
    payload.number("windowId", event.windowId)
        .integer("elementId", event.elementId)
        .text("phase", event.phase)
        .text("mimeType", event.mimeType)
        .real("x", event.x)
        .real("y", event.y)
        .real("localX", event.localX)
        .real("localY", event.localY)
        .text("action", actionName(event.action));
    // The property is absent in every other phase, while a drop without bytes still gets an empty
    // buffer.
    if (event.phase == "drop") {
        payload.set("data",
                    payload.raw(JS_NewArrayBufferCopy(ctx, event.data.data(), event.data.size())));
    }
    return payload.object;
}

// Here opaque is the Scripting given to registerDragEvents. The event's pointers are used only
// until this function returns.
void dragEvent(void* opaque, const TeskDragEvent* event) {
    if (opaque == nullptr || event == nullptr) {
        return;
    }
    DragEventCopy copy;
    copy.windowId = event->windowId;
    copy.elementId = event->elementId;
    // A std::string must not be built from a null pointer, so missing text becomes empty.
    copy.phase = event->phase ? event->phase : "";
    copy.mimeType = event->mimeType ? event->mimeType : "";
    copy.x = event->x;
    copy.y = event->y;
    copy.localX = event->localX;
    copy.localY = event->localY;
    copy.action = event->action;
    if (event->data != nullptr && event->dataSize > 0) {
        copy.data.assign(event->data, event->data + event->dataSize);
    }
    // The script object is built inside the task and not here, so that the JSContext is used on
    // the script thread.
    static_cast<Vorel::Scripting*>(opaque)->enqueueScriptThreadTask(
        [copy = std::move(copy)](Vorel::Scripting& scripting) {
            scripting.trigger("dragEvent", dragEventToJs(scripting.contextHandle(), copy));
        },
        "compositor.dragEvent");
}

void addClipboard(ExportTable& table, Vorel::Scripting* r) {
    table.add("setClipboardText", [r](std::string text) {
        return r->enqueueAsyncTask([text] {
            return confirmed(tesk_set_clipboard_text(text.c_str()), clipboardUnavailable);
        });
    });
    table.add("getClipboardText", [r] {
        // The task writes this string and the completion step reads it; shared ownership keeps it
        // alive for both closures.
        auto text = std::make_shared<std::string>();
        return r->enqueueAsyncTask([text] { return readClipboard(*text); },
                                   [text](Vorel::Scripting& scripting, const AsyncResult&) {
                                       return qjs::newString(scripting.contextHandle(), *text);
                                   });
    });
}

void addDrag(ExportTable& table, Vorel::Scripting* r) {
    table.add("startDrag", [r](uint32_t id, qjs::Value options) {
        // Read during the script's call, so the task needs no script values. Sharing the result
        // also means that copying the closure does not copy the payload's bytes.
        auto drag =
            std::make_shared<const ScriptDrag>(readScriptDrag(r->contextHandle(), options.get()));
        return r->enqueueAsyncTask([id, drag] { return startDrag(id, *drag); });
    });
    table.add("cancelDrag", [r](uint32_t id) {
        return r->enqueueAsyncTask([id] { return reported(tesk_cancel_drag(id)); });
    });
    table.add("setDropTarget", [r](uint32_t id, int32_t elementId, qjs::Value options) {
        // The closure keeps its own copy, which the C strings gathered in setDropTarget point
        // into.
        const ScriptDropTarget target = readDropTarget(r->contextHandle(), options.get());
        return r->enqueueAsyncTask(
            [id, elementId, target] { return setDropTarget(id, elementId, target); });
    });
}

} // namespace

void addDataTransferFunctions(ExportTable& table, Vorel::Scripting& runtime) {
    addClipboard(table, &runtime);
    addDrag(table, &runtime);
}

void registerDragEvents(Vorel::Scripting& runtime) {
    // The runtime is passed as a bare pointer, so it has to live for as long as the callback can
    // fire.
    tesk_set_drag_callback(dragEvent, &runtime);
}

} // namespace Module
