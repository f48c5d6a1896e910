/*
 * Fills a UiNativeCalls table with lambdas that pass the call's name and arguments to
 * recordUiCall, so a test can check what was called and with what. Most hand its result straight
 * back; createElement and setMeshGeometry also let it decide what the caller gets. Arrays are
 * turned into text by recordedList during the call, so the recording does not depend on the
 * caller's memory afterwards.
 */
#pragma once

// Recording stand-ins for the C functions createElement and setGeometry use,
// on top of RecordingUiCalls: new elements get ids from 100 up and the layout
// size read back is (7, 9).

#include "RecordingUiCalls.h"

namespace Vorel::Testing {

struct CreationCallControl {
    uint32_t nextElement = 100;
};

// The static in an inline function is one object for the whole program, so ids keep counting
// across tests until nextElement is set back.
inline CreationCallControl& creationCalls() {
    static CreationCallControl control;
    return control;
}

// Replaces just the members assigned below and leaves the rest of the table as it was.
inline void addRecordingCreationCalls(Module::UserInterfaceInternal::UiNativeCalls& calls) {
// #member turns the member's name into the recorded text, and the generic lambda adapts to
// whatever parameters that member has. Calls with array parameters are written out by hand further
// down, since a pointer must be listed together with its count.
#define TESK_RECORD(member)                                                                        \
    calls.member = [](auto... args) { return recordUiCall(#member, args...); }
    TESK_RECORD(setRenderableNone);
    TESK_RECORD(setRenderablePanel);
    TESK_RECORD(setPanelFrame);
    TESK_RECORD(setRenderableSprite);
    TESK_RECORD(addSpriteFrame);
    TESK_RECORD(setRenderableMesh);
    TESK_RECORD(setRenderableText);
    TESK_RECORD(setTextDefaultFont);
    TESK_RECORD(setShrink);
    TESK_RECORD(setAlignSelf);
    TESK_RECORD(setGridPlacement);
    TESK_RECORD(setLayoutMinSize);
    TESK_RECORD(setLayoutMaxSize);
#undef TESK_RECORD
    // Written out because, unlike the macro's lambdas, it returns nothing.
    calls.logWarn = [](const char* text) { recordUiCall("logWarn", text); };
    calls.createElement = [](uint32_t window, uint32_t* outId) {
        // An id is used up and outId written just when the recorded result is not 0: after a
        // success with 100 and then a failure, the next success gets 101.
        const int result = recordUiCall("createElement", window);
        if (result != 0) {
            *outId = creationCalls().nextElement++;
        }
        return result;
    };
    // The size is written whatever result the recording gives.
    calls.getLayoutSize = [](uint32_t window, int32_t element, TeskUiPoint* out) {
        *out = {7, 9};
        return recordUiCall("getLayoutSize", window, element);
    };
    calls.setRenderableBox = [](uint32_t window, int32_t element, TeskUiAabb rect,
                                const float* radii, const int32_t* resolutions, TeskUiVec4 colour,
                                int32_t hasInset, float inset) {
        // Both arrays are listed as four values each. The temporary strings behind c_str() live
        // until the call returns.
        return recordUiCall("setRenderableBox", window, element, rect,
                            recordedList(radii, 4).c_str(), recordedList(resolutions, 4).c_str(),
                            colour, hasInset, inset);
    };
    calls.setRenderableCircle = [](uint32_t window, int32_t element, TeskUiAabb rect,
                                   TeskUiVec4 colour, int32_t resolution, int32_t hasInset,
                                   float inset, int32_t hasStart, float start, int32_t hasEnd,
                                   float end) {
        // Each optional value is recorded along with its flag, even when the flag is 0.
        return recordUiCall("setRenderableCircle", window, element, rect, colour, resolution,
                            hasInset, inset, hasStart, start, hasEnd, end);
    };
    calls.setRenderablePolyline = [](uint32_t window, int32_t element, int32_t widthSpace,
                                     const TeskUiPolylinePoint* points, size_t count, float width,
                                     TeskUiVec4 colour) {
        return recordUiCall("setRenderablePolyline", window, element, widthSpace,
                            recordedList(points, count).c_str(), width, colour);
    };
    // The record by the members a description's start values and running flag decide.
    calls.setRenderableParticles = [](uint32_t window, int32_t element, TeskUiParticleConfig config) {
        return recordUiCall("setRenderableParticles", window, element, config.running, config.rate,
                            config.lifetime.min, config.lifetime.max, config.shapeType,
                            config.noiseOctaves, config.noiseFrequency);
    };
    calls.setParticleVisual = [](uint32_t window, int32_t element, const char* texture,
                                 const TeskUiParticleFrame* frames, size_t count, int32_t mode,
                                 uint32_t frame) {
        return recordUiCall("setParticleVisual", window, element, texture,
                            recordedList(frames, count).c_str(), mode, frame);
    };
    calls.setMeshGeometry = [](uint32_t window, int32_t element, const TeskUiMeshVertex* vertices,
                               size_t vertexCount, const uint16_t* indices, size_t indexCount) {
        // The result is turned into 1 or -1: a recorded success with three vertices gives 1, but
        // with no vertices, or after a recorded 0, the caller gets -1.
        const int result = recordUiCall("setMeshGeometry", window, element,
                                        recordedList(vertices, vertexCount).c_str(),
                                        recordedList(indices, indexCount).c_str());
        return result != 0 && vertexCount > 0 ? 1 : -1;
    };
}

} // namespace Vorel::Testing
