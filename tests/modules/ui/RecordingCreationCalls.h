#pragma once

// Recording stand-ins for the C functions createElement and setGeometry use,
// on top of RecordingUiCalls: new elements get ids from 100 up, the layout
// size read back is (7, 9), and one chosen function can be made to fail.

#include "RecordingUiCalls.h"

#include <string>

namespace Vorel::Testing {

struct CreationCallControl {
    uint32_t nextElement = 100;
    // Calls of this name (after `failingSkips` successful ones) return 0.
    std::string failing;
    int failingSkips = 0;
};

inline CreationCallControl& creationCalls() {
    static CreationCallControl control;
    return control;
}

// Records the call; 0 when it is the chosen failing one.
template <typename... Args>
int recordCreationCall(const char* name, Args... args) {
    recordCall(name, args...);
    const int result = uiCallRecord().result;
    CreationCallControl& control = creationCalls();
    if (control.failing == name) {
        if (control.failingSkips == 0) {
            return 0;
        }
        --control.failingSkips;
    }
    return result;
}

inline void addRecordingCreationCalls(Module::UserInterfaceInternal::UiNativeCalls& calls) {
#define TESK_RECORD(member)                                                                        \
    calls.member = [](auto... args) { return recordCreationCall(#member, args...); }
    TESK_RECORD(attach);
    TESK_RECORD(detach);
    TESK_RECORD(destroyElement);
    TESK_RECORD(setElementId);
    TESK_RECORD(setRenderableNone);
    TESK_RECORD(setRenderablePanel);
    TESK_RECORD(setPanelFrame);
    TESK_RECORD(setPanelSlice);
    TESK_RECORD(setRenderableSprite);
    TESK_RECORD(addSpriteFrame);
    TESK_RECORD(setSpriteFrame);
    TESK_RECORD(setRenderableMesh);
    TESK_RECORD(setRenderableText);
    TESK_RECORD(setTextString);
    TESK_RECORD(setTextSize);
    TESK_RECORD(setTextFont);
    TESK_RECORD(setTextLetterSpacing);
    TESK_RECORD(setTextLineSpacing);
    TESK_RECORD(setTextColour);
    TESK_RECORD(setTextJustify);
    TESK_RECORD(setTextVerticalAlign);
    TESK_RECORD(setTextLayoutMode);
    TESK_RECORD(setTextMetricsBasis);
    TESK_RECORD(setTextAabb);
    TESK_RECORD(setTexture);
    TESK_RECORD(setShaderPaths);
    TESK_RECORD(setElementShaderParams);
    TESK_RECORD(setLayoutType);
    TESK_RECORD(setLayoutWrap);
    TESK_RECORD(setLayoutWrapLimit);
    TESK_RECORD(setLayoutGap);
    TESK_RECORD(setLayoutPadding);
    TESK_RECORD(setLayoutJustify);
    TESK_RECORD(setLayoutAlign);
    TESK_RECORD(setLayoutGridColumns);
    TESK_RECORD(setLayoutGridRows);
    TESK_RECORD(setLayoutGridColumnGap);
    TESK_RECORD(setLayoutGridRowGap);
    TESK_RECORD(setLayoutGridFlowByRow);
    TESK_RECORD(setLayoutGridAlignItems);
    TESK_RECORD(setLayoutGridJustifyItems);
    TESK_RECORD(setGrow);
    TESK_RECORD(setShrink);
    TESK_RECORD(setLayoutOrder);
    TESK_RECORD(setContentFill);
    TESK_RECORD(setContentAlignX);
    TESK_RECORD(setContentAlignY);
    TESK_RECORD(setLayoutAbsolutePosition);
    TESK_RECORD(setLayoutAbsoluteAabb);
    TESK_RECORD(setLayoutSize);
    TESK_RECORD(setAlignSelf);
    TESK_RECORD(setGridPlacement);
    TESK_RECORD(setLayoutMinSize);
    TESK_RECORD(setLayoutMaxSize);
    TESK_RECORD(setMargin);
    TESK_RECORD(setLayoutAuto);
#undef TESK_RECORD
    calls.logWarn = [](const char* text) { recordCreationCall("logWarn", text); };
    calls.setInputOptions = [](uint32_t window, int32_t element, TeskUiInputOptions options) {
        return recordCreationCall("setInputOptions", window, element, options.fields,
                                  options.longPressMs);
    };
    calls.createElement = [](uint32_t window, uint32_t* outId) {
        const int result = recordCreationCall("createElement", window);
        if (result != 0) {
            *outId = creationCalls().nextElement++;
        }
        return result;
    };
    calls.getLayoutSize = [](uint32_t window, int32_t element, TeskUiPoint* out) {
        *out = {7, 9};
        return recordCreationCall("getLayoutSize", window, element);
    };
    calls.setRenderableBox = [](uint32_t window, int32_t element, TeskUiAabb rect,
                                const float* radii, const int32_t* resolutions, TeskUiVec4 colour,
                                int32_t hasInset, float inset) {
        return recordCreationCall("setRenderableBox", window, element, rect,
                                  recordedList(radii, 4).c_str(),
                                  recordedList(resolutions, 4).c_str(), colour, hasInset, inset);
    };
    calls.setRenderableCircle = [](uint32_t window, int32_t element, TeskUiAabb rect,
                                   TeskUiVec4 colour, int32_t resolution, int32_t hasInset,
                                   float inset, int32_t hasStart, float start, int32_t hasEnd,
                                   float end) {
        return recordCreationCall("setRenderableCircle", window, element, rect, colour, resolution,
                                  hasInset, inset, hasStart, start, hasEnd, end);
    };
    calls.setRenderablePolyline = [](uint32_t window, int32_t element, int32_t widthSpace,
                                     const TeskUiPolylinePoint* points, size_t count, float width,
                                     TeskUiVec4 colour) {
        return recordCreationCall("setRenderablePolyline", window, element, widthSpace,
                                  recordedList(points, count).c_str(), width, colour);
    };
    calls.setMeshGeometry = [](uint32_t window, int32_t element, const TeskUiMeshVertex* vertices,
                               size_t vertexCount, const uint16_t* indices, size_t indexCount) {
        const int result = recordCreationCall("setMeshGeometry", window, element,
                                              recordedList(vertices, vertexCount).c_str(),
                                              recordedList(indices, indexCount).c_str());
        return result != 0 && vertexCount > 0 ? 1 : -1;
    };
}

} // namespace Vorel::Testing
