/*
 * Builds the plain script object that describes one input event. makeScriptInputEvent passes one
 * EventObject through three builders: the first adds what events of all kinds carry, the second
 * the contact data that is present, the third what depends on the kind or on other fields. Points,
 * contact size and modifiers are objects of their own, built the same way and handed over with
 * take(). Owning wrappers hold the values under construction, so an exception on the way releases
 * a half-built object.
 */
#include "modules/ui/ScriptInputEvent.h"

#include "modules/ui/InputKindNames.h"

#include <cctype>
#include <string>

namespace {

using Module::UserInterfaceInternal::InputEventRecord;

// Builds one plain object property by property, in the order they are set.
class EventObject {
public:
    explicit EventObject(JSContext* ctx)
        : ctx(ctx)
        , object(qjs::Value::checked(ctx, JS_NewObject(ctx))) {}

    // Takes over the caller's reference, so the caller must not free the value. A failed creation
    // is checked here as well, which is why the helpers below pass engine results on without
    // looking at them.
    void set(const char* name, JSValue value) {
        const qjs::Value owned = qjs::Value::checked(ctx, value);
        object.setProperty(name, owned);
    }
    void text(const char* name, const std::string& value) {
        set(name, JS_NewStringLen(ctx, value.data(), value.size()));
    }
    void number(const char* name, double value) { set(name, JS_NewFloat64(ctx, value)); }
    void flag(const char* name, bool value) { set(name, JS_NewBool(ctx, value)); }
    void point(const char* name, Point value) {
        EventObject coordinates(ctx);
        coordinates.number("x", value.x);
        coordinates.number("y", value.y);
        set(name, coordinates.take());
    }
    // Gives the reference away and leaves this object without one, so it must be the last call,
    // made once.
    JSValue take() { return object.release(); }

private:
    JSContext* ctx;
    qjs::Value object;
};

std::string kindName(int32_t kind) {
    // at() throws for a kind that has no name instead of reading outside the table.
    std::string name = Module::UserInterfaceInternal::inputKindNames.at(kind);
    // Only the first letter changes, so a capital further on stays. The cast to unsigned char is
    // needed because tolower is undefined for negative char values.
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

JSValue pointerIdArray(JSContext* ctx, const std::vector<std::string>& ids) {
    const qjs::Value array = qjs::Value::checked(ctx, JS_NewArray(ctx));
    for (uint32_t index = 0; index < ids.size(); ++index) {
        JSValue id = JS_NewStringLen(ctx, ids[index].data(), ids[index].size());
        // JS_SetPropertyUint32 consumes the id even when it fails, so the id is not freed here;
        // the array is released by its wrapper when the exception leaves.
        if (JS_IsException(id) || JS_SetPropertyUint32(ctx, array.get(), index, id) < 0) {
            throw qjs::exception(ctx);
        }
    }
    // The wrapper drops its own reference on return, so the caller gets a second one, which set()
    // then takes over.
    return array.dup();
}

void addCommonGroup(JSContext* ctx, EventObject& object, const InputEventRecord& event) {
    object.text("kind", kindName(event.kind));
    if (!event.phase.empty()) {
        object.text("phase", event.phase);
    }
    object.text("interactionId", event.interactionId);
    object.number("windowId", event.windowId);
    object.number("targetId", event.targetId);
    object.number("ownerId", event.ownerId);
    object.text("source", event.source);
    object.text("button", event.button);
    object.flag("inside", event.inside);
    object.number("timestamp", event.timestamp);
    object.set("pointerIds", pointerIdArray(ctx, event.pointerIds));
    object.point("position", event.position);
    object.point("canvas", event.canvas);
    object.point("local", event.local);
    object.point("start", event.start);
    object.point("delta", event.delta);
    object.point("displacement", event.displacement);
    EventObject modifiers(ctx);
    // One bit for each key, and all four flags are set on every event: a value of 5 is 1 + 4, so
    // shift and alt are true while control and meta are false.
    modifiers.flag("shift", (event.modifiers & 1u) != 0);
    modifiers.flag("control", (event.modifiers & 2u) != 0);
    modifiers.flag("alt", (event.modifiers & 4u) != 0);
    modifiers.flag("meta", (event.modifiers & 8u) != 0);
    object.set("modifiers", modifiers.take());
}

void addContactGroup(JSContext* ctx, EventObject& object, const InputEventRecord& event) {
    // Tests presence, not value, so a pressure of 0 still reaches the script.
    if (event.pressure) {
        object.number("pressure", *event.pressure);
    }
    if (event.contactSize) {
        EventObject size(ctx);
        size.number("major", event.contactSize->x);
        size.number("minor", event.contactSize->y);
        object.set("contactSize", size.take());
    }
    if (event.contactOrientation) {
        object.number("contactOrientation", *event.contactOrientation);
    }
}

void addKindGroups(EventObject& object, const InputEventRecord& event) {
    if (!event.reason.empty()) {
        object.text("reason", event.reason);
    }
    // This group hangs on the flag and not on the kind. Without it the script finds nativeScroll
    // undefined, not false.
    if (event.nativeScroll) {
        object.flag("nativeScroll", true);
        object.flag("coasting", event.coasting);
        object.point("scrollOffset", event.scrollOffset);
        object.point("scrollLimit", event.scrollLimit);
        object.point("velocity", event.velocity);
    }
    if (event.kind == Module::UserInterfaceInternal::scrollKind) {
        object.point("scroll", event.scroll);
        object.text("unit", event.unit);
        object.text("scrollSource", event.scrollSource);
    }
    if (event.kind == Module::UserInterfaceInternal::transformKind) {
        object.point("translation", event.translation);
        object.number("scale", event.scale);
        object.number("rotation", event.rotation);
    }
    if (event.world) {
        object.point("world", *event.world);
    }
    if (event.startWorld) {
        object.point("startWorld", *event.startWorld);
    }
}

} // namespace

namespace Module::UserInterfaceInternal {

qjs::Value makeScriptInputEvent(JSContext* ctx, const InputEventRecord& event) {
    EventObject object(ctx);
    addCommonGroup(ctx, object, event);
    addContactGroup(ctx, object, event);
    addKindGroups(object, event);
    // The returned value takes over the reference that take() gives up, so no count is added or
    // dropped.
    return {ctx, object.take()};
}

} // namespace Module::UserInterfaceInternal
