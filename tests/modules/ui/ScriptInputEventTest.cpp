/*
 * Checks the script object that is built from a native input event: which keys it has, in which
 * order, and how its values are converted. Each case edits a new hand-made event, and probe()
 * turns that into a script object, publishes it as the global `e` and returns the text of a script
 * expression. The first test compares whole key lists, the second single values.
 */
#include "modules/ui/ScriptInputEvent.h"

#include "InputEventFixture.h"
#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using Vorel::Testing::HandMadeInputEvent;

class ScriptInputEventTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    // Evaluates `probe` with the event object of `event` as `e`.
    std::string probe(const VorelInputEvent& event, const std::string& probe) {
        // Kept as a local so that it is still alive while the script reads `e`.
        const Module::UserInterfaceInternal::InputEventRecord record(event);
        runtime.context().global().setProperty(
            "e", Module::UserInterfaceInternal::makeScriptInputEvent(context(), record));
        return eval(probe);
    }
};

// Keys expected for each kind, in the order Object.keys gives them. `phase` is left out because it
// exists only when it is not empty.
constexpr const char* commonKeys =
    "kind,interactionId,windowId,targetId,ownerId,source,button,inside,timestamp,pointerIds,"
    "position,canvas,local,start,delta,displacement,modifiers";

// keysAfterCommon is appended as it stands, so it starts with a comma unless it is empty.
struct EventCase {
    const char* name;
    std::function<void(VorelInputEvent&)> edit;
    std::string keysAfterCommon;
};

TEST_F(ScriptInputEventTest, PropertiesFollowTheKindAndTheOptionalGroupsInOrder) {
    // contactFields is a set of bits: 2 adds contactSize, while 5 = 1 + 4 adds pressure and
    // contactOrientation.
    const EventCase cases[] = {
        {"press with empty phase and reason", [](VorelInputEvent&) {}, ""},
        {"scroll", [](VorelInputEvent& e) { e.kind = 4; }, ",scroll,unit,scrollSource"},
        {"transform", [](VorelInputEvent& e) { e.kind = 7; }, ",translation,scale,rotation"},
        {"drag with phase and reason",
         [](VorelInputEvent& e) {
             // Only `reason` is listed as a trailing key here; the loop below puts `phase` in its
             // place near the front.
             e.kind = 3;
             e.phase = "end";
             e.reason = "cancel";
         },
         ",reason"},
        {"native scroll of a hover",
         [](VorelInputEvent& e) {
             // The native scroll group depends on its own field and not on the scroll kind, so a
             // hover has it without gaining the `scroll` keys.
             e.kind = 2;
             e.nativeScroll = 1;
         },
         ",nativeScroll,coasting,scrollOffset,scrollLimit,velocity"},
        {"pressure and orientation", [](VorelInputEvent& e) { e.contactFields = 5; },
         ",pressure,contactOrientation"},
        {"contact size", [](VorelInputEvent& e) { e.contactFields = 2; }, ",contactSize"},
        {"world positions",
         [](VorelInputEvent& e) {
             e.hasWorld = 1;
             e.hasStartWorld = 1;
         },
         ",world,startWorld"},
    };
    for (const EventCase& eventCase : cases) {
        // A new event for each case keeps one case's edits out of the next.
        HandMadeInputEvent event;
        eventCase.edit(event.record);
        std::string expected = commonKeys + eventCase.keysAfterCommon;
        // A phase that is not empty comes second, giving "kind,phase,interactionId,...".
        if (std::string(event.record.phase).size() > 0) {
            expected.insert(expected.find(",interactionId"), ",phase");
        }
        EXPECT_EQ(probe(event.record, "Object.keys(e).join(',')"), expected) << eventCase.name;
    }
}

struct ValueCase {
    const char* name;
    std::function<void(VorelInputEvent&)> edit;
    const char* probe;
    const char* expected;
};

TEST_F(ScriptInputEventTest, ValuesAreConvertedFromTheRecord) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Modifiers 6 = 2 + 4 means control and alt. The window id 4000000000 is above the signed
    // 32-bit maximum 2147483647, so a signed conversion would show up as a wrong number.
    const ValueCase cases[] = {
        {"kind names", [](VorelInputEvent& e) { e.kind = 6; }, "e.kind", "doubleActivate"},
        {"NaN point",
         [=](VorelInputEvent& e) {
             // One NaN part resets the whole point: the valid 3 is dropped as well.
             e.position = {nan, 3};
         },
         "JSON.stringify(e.position)", "{\"x\":0,\"y\":0}"},
        {"infinite point",
         [=](VorelInputEvent& e) {
             // Infinity is passed on. It is read with String because JSON would write it as null.
             e.delta = {infinity, 1};
         },
         "String(e.delta.x)", "Infinity"},
        {"modifiers", [](VorelInputEvent& e) { e.modifiers = 6; }, "JSON.stringify(e.modifiers)",
         "{\"shift\":false,\"control\":true,\"alt\":true,\"meta\":false}"},
        {"large window id", [](VorelInputEvent& e) { e.windowId = 4000000000u; },
         "String(e.windowId)", "4000000000"},
        {"contact size",
         [](VorelInputEvent& e) {
             // Without this bit the object would have no contactSize to read.
             e.contactFields = 2;
             e.contactSize = {3, 1.5f};
         },
         "JSON.stringify(e.contactSize)", "{\"major\":3,\"minor\":1.5}"},
        {"pointer ids", [](VorelInputEvent&) {}, "JSON.stringify(e.pointerIds)",
         "[\"mouse-1\",\"touch-7\"]"},
        {"no pointers",
         [](VorelInputEvent& e) {
             e.pointerIds = nullptr;
             e.pointerIdCount = 0;
         },
         "JSON.stringify(e.pointerIds)", "[]"},
        {"native scroll stays true, coasting as given",
         [](VorelInputEvent& e) {
             // Any non-zero value becomes true, so 5 must not reach the script as a number.
             e.nativeScroll = 5;
             e.coasting = 0;
         },
         "String([e.nativeScroll, e.coasting])", "true,false"},
        {"transform numbers", [](VorelInputEvent& e) { e.kind = 7; },
         "String([e.scale, e.rotation])", "2,45"},
    };
    for (const ValueCase& valueCase : cases) {
        HandMadeInputEvent event;
        valueCase.edit(event.record);
        EXPECT_EQ(probe(event.record, valueCase.probe), valueCase.expected) << valueCase.name;
    }
}

} // namespace
