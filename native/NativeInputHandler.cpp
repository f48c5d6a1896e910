/*
 * Turns input events into C records and wraps a C callback as an input handler. For an event, the
 * handler builds a record that borrows its texts from the event, adjusts the target if it serves a
 * whole window, and calls the callback. A shared guard held by the handler's copies decides when
 * the user pointer is released.
 */
#include "native/NativeInputHandler.h"

#include <cstring>
#include <memory>

namespace Vorel {

namespace {

VorelInputPoint toRecord(const Point& point) {
    return VorelInputPoint{point.x, point.y};
}

// Bits of `contactFields`, one for each optional contact value. An event with pressure and
// orientation but no size gives 1 | 4 = 5.
enum ContactField : uint32_t { Pressure = 1, ContactSize = 2, ContactOrientation = 4 };

// Expects a zeroed record: absent values are left untouched, and the contact bits are added to
// what is already there.
void copyOptionalValues(const InputEvent& event, VorelInputEvent& record) {
    if (event.world) {
        record.hasWorld = 1;
        record.world = toRecord(*event.world);
    }
    if (event.startWorld) {
        record.hasStartWorld = 1;
        record.startWorld = toRecord(*event.startWorld);
    }
    if (event.pressure) {
        record.contactFields |= Pressure;
        record.pressure = *event.pressure;
    }
    if (event.contactSize) {
        record.contactFields |= ContactSize;
        record.contactSize = toRecord(*event.contactSize);
    }
    if (event.contactOrientation) {
        record.contactFields |= ContactOrientation;
        record.contactOrientation = *event.contactOrientation;
    }
}

} // namespace

// The record owns no text. Its strings point into `event` and its id array into `pointerIds`, so
// both must stay alive and unchanged while the record is in use.
VorelInputEvent toInputRecord(const InputEvent& event, std::vector<const char*>& pointerIds) {
    pointerIds.clear();
    for (const std::string& id : event.pointerIds) {
        pointerIds.push_back(id.c_str());
    }
    VorelInputEvent record;
    std::memset(&record, 0, sizeof record);
    record.kind = static_cast<int32_t>(event.kind);
    record.phase = event.phase.c_str();
    record.interactionId = event.interactionId.c_str();
    record.source = event.source.c_str();
    record.button = event.button.c_str();
    record.reason = event.reason.c_str();
    record.unit = event.unit.c_str();
    record.scrollSource = event.scrollSource.c_str();
    // An empty list is given as null, as data() of an empty vector need not be.
    record.pointerIds = pointerIds.empty() ? nullptr : pointerIds.data();
    record.pointerIdCount = pointerIds.size();
    record.windowId = event.windowId;
    record.modifiers = event.modifiers;
    record.targetId = event.targetId;
    record.ownerId = event.ownerId;
    record.inside = event.inside ? 1 : 0;
    record.timestamp = event.timestamp;
    record.position = toRecord(event.position);
    record.canvas = toRecord(event.canvas);
    record.local = toRecord(event.local);
    record.start = toRecord(event.start);
    record.delta = toRecord(event.delta);
    record.displacement = toRecord(event.displacement);
    record.scroll = toRecord(event.scroll);
    record.translation = toRecord(event.translation);
    record.scale = event.scale;
    record.rotation = event.rotation;
    record.nativeScroll = event.nativeScroll ? 1 : 0;
    record.coasting = event.coasting ? 1 : 0;
    record.scrollOffset = toRecord(event.scrollOffset);
    record.scrollLimit = toRecord(event.scrollLimit);
    record.velocity = toRecord(event.velocity);
    copyOptionalValues(event, record);
    return record;
}

InputHandler nativeInputHandler(VorelInputCallback callback, void* user, VorelInputRelease release,
                                HandlerTarget target) {
    // Returns before the guard is made, so `release` is not run for a null callback.
    if (!callback) {
        return {};
    }
    // Made first: should it fail, the shared pointer's constructor releases
    // the user pointer before the failure leaves.
    std::shared_ptr<void> guard;
    // Without a release function the guard stays empty and `user` is merely borrowed.
    if (release) {
        guard = std::shared_ptr<void>(user, release);
    }
    // The guard is not used in the body; capturing it is what ties the user pointer's life to the
    // handler's copies.
    return [callback, user, target, guard = std::move(guard)](const InputEvent& event) {
        // Local to this call, so the callback must copy any text or id it wants to keep.
        std::vector<const char*> pointerIds;
        VorelInputEvent record = toInputRecord(event, pointerIds);
        if (target == HandlerTarget::Window) {
            record.targetId = 0;
        }
        callback(&record, user);
    };
}

} // namespace Vorel
