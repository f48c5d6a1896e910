/*
 * Copies a native input event into a record that owns its data. Texts become strings and the
 * pointer list a vector, integer flags become bools, and values the event marks as missing become
 * empty optionals. The constructor does all the work and reads nothing but the event.
 */
#include "modules/ui/InputEventRecord.h"

namespace {

Point pointOf(VorelInputPoint point) {
    return {point.x, point.y};
}

// The caller builds the value either way; the flag alone decides whether it is kept.
template <typename Value>
std::optional<Value> presentIf(bool present, Value value) {
    return present ? std::optional<Value>(value) : std::nullopt;
}

// A null list gives an empty vector whatever the count says; otherwise the range constructor
// copies each text into a string of its own.
std::vector<std::string> idsOf(const VorelInputEvent& event) {
    if (event.pointerIds == nullptr) {
        return {};
    }
    return {event.pointerIds, event.pointerIds + event.pointerIdCount};
}

// Bits of contactFields: a value of 5 (1 + 4) means pressure and orientation are present and the
// contact size is not.
constexpr uint32_t pressureField = 1;
constexpr uint32_t contactSizeField = 2;
constexpr uint32_t contactOrientationField = 4;

} // namespace

namespace Module::UserInterfaceInternal {

// Members are initialised in the order the header declares them, so keep this list in that order.
InputEventRecord::InputEventRecord(const VorelInputEvent& event)
    : kind(event.kind)
    , phase(event.phase)
    , interactionId(event.interactionId)
    , source(event.source)
    , button(event.button)
    , reason(event.reason)
    , unit(event.unit)
    , scrollSource(event.scrollSource)
    , pointerIds(idsOf(event))
    , windowId(event.windowId)
    , targetId(event.targetId)
    , ownerId(event.ownerId)
    , modifiers(event.modifiers)
    , inside(event.inside != 0)
    , timestamp(event.timestamp)
    , position(pointOf(event.position))
    , canvas(pointOf(event.canvas))
    , local(pointOf(event.local))
    , start(pointOf(event.start))
    , delta(pointOf(event.delta))
    , displacement(pointOf(event.displacement))
    , scroll(pointOf(event.scroll))
    , translation(pointOf(event.translation))
    , scale(event.scale)
    , rotation(event.rotation)
    , nativeScroll(event.nativeScroll != 0)
    , coasting(event.coasting != 0)
    , scrollOffset(pointOf(event.scrollOffset))
    , scrollLimit(pointOf(event.scrollLimit))
    , velocity(pointOf(event.velocity))
    , world(presentIf(event.hasWorld != 0, pointOf(event.world)))
    , startWorld(presentIf(event.hasStartWorld != 0, pointOf(event.startWorld)))
    , pressure(presentIf((event.contactFields & pressureField) != 0, event.pressure))
    , contactOrientation(
          presentIf((event.contactFields & contactOrientationField) != 0, event.contactOrientation))
    , contactSize(
          presentIf((event.contactFields & contactSizeField) != 0, pointOf(event.contactSize))) {}

} // namespace Module::UserInterfaceInternal
