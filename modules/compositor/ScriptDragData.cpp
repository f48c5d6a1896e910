/*
 * Reads and validates what a script passes to start a drag or to declare a drop target, giving
 * plain C++ data that no longer depends on script memory. Both readers check their main member
 * first and the shared `actions` last, so with several mistakes the script hears of the data or
 * MIME types first. Refusals go through `throwInternalError`, and engine exceptions that are
 * replaced by such a refusal are taken out and freed beforehand. Engine values, atoms and C
 * strings are owned by the code here and released on every way out.
 */
#include "modules/compositor/ScriptDragData.h"

#include "modules/compositor/ScriptErrors.h"
#include "scripting/qjs/Convert.h"
#include "scripting/qjs/Value.h"

#include <cstring>
#include <memory>

namespace Module {

namespace {

// Bits of one mask, so that both actions together give 3.
constexpr uint32_t copyAction = 1;
constexpr uint32_t moveAction = 2;

constexpr const char* badDragValue =
    "Drag values must be Uint8Array with at most 16 MiB per MIME type and 64 MiB total";

// The property names of an enumeration, freed with it.
class PropertyNames {
public:
    PropertyNames(JSContext* ctx, JSValueConst object)
        : ctx(ctx) {
        if (JS_GetOwnPropertyNames(ctx, &names, &count, object,
                                   JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
            // The engine's own exception is dropped in favour of one fixed message. The destructor
            // does not run after a throwing constructor.
            JS_FreeValue(ctx, JS_GetException(ctx));
            throwInternalError(ctx, "Cannot enumerate drag data");
        }
    }
    ~PropertyNames() {
        // Each atom is a reference of its own and is released before the array that lists them.
        for (uint32_t index = 0; index < count; ++index) {
            JS_FreeAtom(ctx, names[index].atom);
        }
        js_free(ctx, names);
    }
    // A copied list would release the same atoms twice.
    PropertyNames(const PropertyNames&) = delete;
    PropertyNames& operator=(const PropertyNames&) = delete;

    uint32_t size() const { return count; }
    JSAtom atom(uint32_t index) const { return names[index].atom; }

private:
    JSContext* ctx;
    JSPropertyEnum* names = nullptr;
    uint32_t count = 0;
};

std::string atomText(JSContext* ctx, JSAtom atom) {
    return qjs::Value(ctx, JS_AtomToString(ctx, atom)).toString();
}

int32_t arrayLength(JSContext* ctx, const qjs::Value& array) {
    return qjs::Convert<int32_t>::fromJs(ctx, array.property("length").get());
}

qjs::Value arrayElement(JSContext* ctx, const qjs::Value& array, int32_t index) {
    return qjs::Value::checked(
        ctx, JS_GetPropertyUint32(ctx, array.get(), static_cast<uint32_t>(index)));
}

// A typed array whose buffer may be gone: a view that is no DataView.
bool typedArrayView(JSContext* ctx, JSValueConst value) {
    const qjs::Value global(ctx, JS_GetGlobalObject(ctx));
    const qjs::Value isView = global.property("ArrayBuffer").property("isView");
    const qjs::Value dataView = global.property("DataView");
    return qjs::Convert<bool>::fromJs(ctx, isView.call(qjs::Value::borrow(ctx, value)).get()) &&
           JS_IsInstanceOf(ctx, value, dataView.get()) == 0;
}

// The bytes of a one-byte typed array; refused when it is none or too big.
std::vector<uint8_t> typedArrayBytes(JSContext* ctx, JSValueConst value, std::size_t total) {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::size_t elementSize = 0;
    // Also reports where the view starts in its buffer and how long it is, since a typed array may
    // cover only part of the buffer.
    JSValue buffer = JS_GetTypedArrayBuffer(ctx, value, &offset, &length, &elementSize);
    if (JS_IsException(buffer)) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        // The engine refuses the buffer of a typed array once it is detached.
        throwInternalError(ctx,
                           typedArrayView(ctx, value) ? "Invalid drag byte array" : badDragValue);
    }
    // Holds the reference the engine returned, keeping the buffer alive until the bytes are
    // copied.
    const qjs::Value held(ctx, buffer);
    // Only the element size is tested, so Int8Array and Uint8ClampedArray pass too. The length is
    // bounded before it is added, so the sum cannot overflow. With 60 MiB already taken, 4 MiB
    // more reaches exactly 64 MiB and passes, while 5 MiB is refused.
    if (elementSize != 1 || length > maxDragBytesPerType || total + length > maxDragBytes) {
        throwInternalError(ctx, badDragValue);
    }
    std::size_t bufferSize = 0;
    const uint8_t* bytes = JS_GetArrayBuffer(ctx, &bufferSize, held.get());
    // The offset is compared first so that the subtraction cannot wrap below zero. For a buffer of
    // 10 bytes and offset 4, a length of 6 fits and 7 does not.
    if (bytes == nullptr || offset > bufferSize || length > bufferSize - offset) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        throwInternalError(ctx, "Invalid drag byte array");
    }
    return std::vector<uint8_t>(bytes + offset, bytes + offset + length);
}

} // namespace

uint32_t readDragActions(JSContext* ctx, JSValueConst options) {
    const qjs::Value actions = JS_IsObject(options)
                                   ? qjs::Value::borrow(ctx, options).property("actions")
                                   : qjs::Value::undefined(ctx);
    // Only undefined means the default; null falls through to the array test and is refused.
    if (actions.isUndefined()) {
        return copyAction;
    }
    // Covers both "not an array" and a failed test, which the engine reports as -1.
    if (JS_IsArray(ctx, actions.get()) <= 0) {
        throwInternalError(ctx, "Drag actions must include copy or move");
    }
    uint32_t mask = 0;
    const int32_t length = arrayLength(ctx, actions);
    for (int32_t index = 0; index < length; ++index) {
        // Elements are converted, not tested for being strings, so an object whose toString gives
        // "copy" counts as that name.
        const char* text = JS_ToCString(ctx, arrayElement(ctx, actions, index).get());
        if (text == nullptr) {
            // Names that do not convert are skipped.
            JS_FreeValue(ctx, JS_GetException(ctx));
            continue;
        }
        // The copy must come before the engine's text is released on the next line.
        const std::string name(text);
        JS_FreeCString(ctx, text);
        // Repeated names change nothing: ["copy", "copy"] gives 1 and ["copy", "move"] gives 3.
        if (name == "copy") {
            mask |= copyAction;
        } else if (name == "move") {
            mask |= moveAction;
        } else {
            throwInternalError(ctx, "Unknown drag action");
        }
    }
    // Reached with an empty array or when every element was skipped.
    if (mask == 0) {
        throwInternalError(ctx, "Drag actions must include copy or move");
    }
    return mask;
}

ScriptDrag readScriptDrag(JSContext* ctx, JSValueConst options) {
    const qjs::Value data = JS_IsObject(options) ? qjs::Value::borrow(ctx, options).property("data")
                                                 : qjs::Value::undefined(ctx);
    if (!data.isObject()) {
        // A primitive options value ends here too, because it was read as having no data.
        throwInternalError(ctx, "Drag data must map MIME types to Uint8Array values");
    }
    ScriptDrag drag;
    std::size_t total = 0;
    const PropertyNames names(ctx, data.get());
    for (uint32_t index = 0; index < names.size(); ++index) {
        std::string mimeType = atomText(ctx, names.atom(index));
        const qjs::Value value =
            qjs::Value::checked(ctx, JS_GetProperty(ctx, data.get(), names.atom(index)));
        if (mimeType.empty()) {
            throwInternalError(ctx, badDragValue);
        }
        // The running total goes in before this entry is added, so the overall limit is enforced
        // before the bytes are copied. An empty array is accepted and gives an entry with no
        // bytes.
        std::vector<uint8_t> bytes = typedArrayBytes(ctx, value.get(), total);
        total += bytes.size();
        drag.payload.emplace_back(std::move(mimeType), std::move(bytes));
    }
    // An object without enumerable string keys leaves the payload empty.
    if (drag.payload.empty()) {
        throwInternalError(ctx, "Drag data must contain at least one MIME type");
    }
    drag.actions = readDragActions(ctx, options);
    return drag;
}

ScriptDropTarget readDropTarget(JSContext* ctx, JSValueConst options) {
    ScriptDropTarget target;
    if (JS_IsNull(options) || JS_IsUndefined(options)) {
        // The remaining fields keep their defaults and are not read from the options.
        target.clear = true;
        return target;
    }
    const qjs::Value mimeTypes = qjs::Value::borrow(ctx, options).property("mimeTypes");
    if (JS_IsArray(ctx, mimeTypes.get()) <= 0) {
        throwInternalError(ctx, "mimeTypes must be an array");
    }
    const int32_t length = arrayLength(ctx, mimeTypes);
    // Checked before the loop, so a huge length never leads to a long run of reads.
    if (length < 1 || length > maxDropMimeTypes) {
        throwInternalError(ctx, "mimeTypes must contain 1 to 128 types");
    }
    for (int32_t index = 0; index < length; ++index) {
        const qjs::Value mimeType = arrayElement(ctx, mimeTypes, index);
        if (!mimeType.isString()) {
            throwInternalError(ctx, "Invalid MIME type");
        }
        // Up to its first NUL, as the compositor reads it.
        std::string text = mimeType.toString();
        // "text/plain" followed by a NUL and more text is cut to "text/plain"; a text that begins
        // with a NUL becomes empty and is refused below.
        text.resize(std::strlen(text.c_str()));
        if (text.empty()) {
            throwInternalError(ctx, "Invalid MIME type");
        }
        target.mimeTypes.push_back(std::move(text));
    }
    target.actions = readDragActions(ctx, options);
    return target;
}

} // namespace Module
