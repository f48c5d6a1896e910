/*
 * Fills one VorelInputEvent with fixed values, so a test sets just the members it is about.
 */
#pragma once

// Hand-made C input records for the tests of the input bridge.

#include "native/tesk_ui.h"

#include <array>

namespace Vorel::Testing {

struct HandMadeInputEvent {
    std::array<const char*, 2> ids{"mouse-1", "touch-7"};
    VorelInputEvent record{};

    explicit HandMadeInputEvent(int kind = 0) {
        record.kind = kind;
        record.phase = "";
        record.interactionId = "i1";
        record.source = "mouse";
        record.button = "primary";
        record.reason = "";
        record.unit = "pixel";
        record.scrollSource = "wheel";
        // The record points into this object's own array: it is valid while the object lives, and
        // a copy's record still points at the source's ids.
        record.pointerIds = ids.data();
        record.pointerIdCount = ids.size();
        record.windowId = 1;
        record.targetId = 5;
        record.ownerId = 5;
        record.timestamp = 12.5;
        record.position = {10, 20};
        record.scale = 2;
        record.rotation = 45;
    }
};

} // namespace Vorel::Testing
