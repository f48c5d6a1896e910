/*
 * Builds a table of native UI calls in which nearly every entry turns its arguments into one line
 * of text, appends it to a shared record and returns the result the test picked. A call goes from
 * the table's lambda to recordUiCall, which lets recordCall format the arguments through the
 * writeRecorded overloads and then decides between success and 0. Entries with output parameters
 * also write set answers or keep a copy of what they were given. The record is one object per
 * process and outlives each test, so a test must reset it before it relies on its contents.
 */
#pragma once

// Stand-ins for the UI C functions that record each call as text, such as
// "setPosition(1,2,3,4)", and return what the test chose.

#include "modules/ui/UiNativeCalls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Vorel::Testing {

// Holds both the test's choices (result, failing, failingSkips, windowExists) and what was
// observed (calls, users, frames, endHold). Assigning {} restores the defaults and also drops the
// share in endHold.
struct UiCallRecord {
    std::vector<std::string> calls;
    // What every recorded C function returns.
    int result = 1;
    // Except calls of this name (after `failingSkips` successful ones): 0.
    std::string failing;
    // Counts down only on calls whose name equals `failing`. With failing = "attach" and a value
    // of 2, the first two attach calls return `result`, and the third and later ones return 0.
    int failingSkips = 0;
    // The user pointers of the last installed handlers, by kind.
    std::array<void*, 8> users{};
    // The key frames of the last animation made or updated.
    std::vector<TeskUiAnimationFrame> frames;
    // The share of the last installed animation end, kept as an animation would.
    std::shared_ptr<void> endHold;
    // What the window check answers; it is not recorded.
    bool windowExists = true;
};

// Because the function is inline, its static is the same object in each test source that includes
// this header. Nothing here locks it.
inline UiCallRecord& uiCallRecord() {
    static UiCallRecord record;
    return record;
}

// NaN is written by hand because its streamed spelling depends on the platform. Other values use
// the default stream precision of six significant digits, so 0.25 stays "0.25" but 1234567 becomes
// "1.23457e+06".
inline void writeRecorded(std::ostringstream& text, float value) {
    if (std::isnan(value)) {
        text << "NaN";
    } else {
        text << value;
    }
}
// A point is joined by a comma like two separate arguments, so a call with window 1, element 2 and
// the point {3, 4} reads "(1,2,3,4)".
inline void writeRecorded(std::ostringstream& text, TeskUiPoint point) {
    writeRecorded(text, point.x);
    text << ',';
    writeRecorded(text, point.y);
}
inline void writeRecorded(std::ostringstream& text, double value) {
    if (std::isnan(value)) {
        text << "NaN";
    } else {
        text << value;
    }
}
// Spaces and round brackets keep the four parts together, so that a comma still separates whole
// arguments: {1, 0, 0, 1} gives "(1 0 0 1)".
inline void writeRecorded(std::ostringstream& text, TeskUiVec4 colour) {
    text << '(';
    writeRecorded(text, colour.x);
    text << ' ';
    writeRecorded(text, colour.y);
    text << ' ';
    writeRecorded(text, colour.z);
    text << ' ';
    writeRecorded(text, colour.w);
    text << ')';
}
// Setters read only min and max.
inline void writeRecorded(std::ostringstream& text, TeskUiAabb box) {
    text << '[';
    writeRecorded(text, box.min);
    text << ' ';
    writeRecorded(text, box.max);
    text << ']';
}
// The text is copied into the stream at once, so it need not outlive the call. It must not be
// null.
inline void writeRecorded(std::ostringstream& text, const char* value) {
    text << value;
}
// Addresses differ from run to run, so only whether a pointer was given is recorded. That keeps
// the expected strings stable.
inline void writeRecorded(std::ostringstream& text, void* value) {
    text << (value ? "user" : "none");
}
// A callback is recorded by presence alone. Which function was passed is not told apart.
inline void writeRecorded(std::ostringstream& text, TeskUiAnimationEndCallback value) {
    text << (value ? "bridge" : "none");
}
inline void writeRecorded(std::ostringstream& text, VorelInputCallback value) {
    text << (value ? "bridge" : "none");
}
inline void writeRecorded(std::ostringstream& text, VorelInputRelease value) {
    text << (value ? "release" : "none");
}
// The colour follows its flag with no space between them, and is written even when the flag is
// unset, so leftover colour values show up in the text.
inline void writeRecorded(std::ostringstream& text, TeskUiSpriteFrame frame) {
    text << "{size ";
    writeRecorded(text, frame.size);
    text << " origin ";
    writeRecorded(text, frame.origin);
    text << " rect ";
    writeRecorded(text, frame.textureRect);
    text << " colour " << frame.hasColour;
    writeRecorded(text, frame.colour);
    text << '}';
}
// Width and colour are written whether or not their flags are set. An expected string therefore
// has to name the unused values too.
inline void writeRecorded(std::ostringstream& text, const TeskUiPolylinePoint& point) {
    text << '{';
    writeRecorded(text, point.position);
    text << " space " << point.space << " width " << point.hasWidth << ':';
    writeRecorded(text, point.width);
    text << " colour " << point.hasColour;
    writeRecorded(text, point.colour);
    text << '}';
}
inline void writeRecorded(std::ostringstream& text, const TeskUiMeshVertex& vertex) {
    // The order here is the order in the text: position, colour, then texture coordinates.
    const float values[] = {vertex.x, vertex.y, vertex.z, vertex.r, vertex.g,
                            vertex.b, vertex.a, vertex.u, vertex.v};
    text << '{';
    // Nine is the length of `values`. A field added to the array is written only if this bound
    // grows with it.
    for (size_t index = 0; index < 9; ++index) {
        text << (index == 0 ? "" : " ");
        writeRecorded(text, values[index]);
    }
    text << '}';
}
// Goes through the point overload to get the pairs "{x,y z,w}".
inline void writeRecorded(std::ostringstream& text, const TeskUiParticleFrame& frame) {
    text << '{';
    writeRecorded(text, TeskUiPoint{frame.x, frame.y});
    text << ' ';
    writeRecorded(text, TeskUiPoint{frame.z, frame.w});
    text << '}';
}
// Takes whatever the overloads above do not match exactly, including std::string and enabled
// flags. For an equal match the compiler prefers the plain functions, so floats and points keep
// their own format. A new struct needs its own overload, as it cannot be streamed here.
template <typename Integer>
void writeRecorded(std::ostringstream& text, Integer value) {
    text << value;
}

// Gives lists as "[a b]". An empty list is "[]" and a null one "null[]", so the two can be told
// apart.
template <typename Item>
std::string recordedList(const Item* items, size_t count) {
    std::ostringstream text;
    // The null check only changes the text. The loop still reads `count` items, so a null list
    // must come with a count of 0.
    text << (items == nullptr ? "null" : "") << '[';
    for (size_t index = 0; index < count; ++index) {
        text << (index == 0 ? "" : " ");
        writeRecorded(text, items[index]);
    }
    text << ']';
    return text.str();
}

// Adds "name(arg,arg...)" to the record.
template <typename... Args>
void recordCall(const char* name, Args... args) {
    // A new stream for each call keeps formatting state from carrying over into the next record.
    std::ostringstream text;
    text << name << '(';
    // Empty for the first argument and a comma afterwards. The fold runs from left to right, so
    // the arguments 1 and 2 give "(1,2)", and no arguments give "()".
    const char* separator = "";
    ((text << separator, writeRecorded(text, args), separator = ","), ...);
    text << ')';
    uiCallRecord().calls.push_back(text.str());
}

// Records first and decides the result afterwards, so a call that is made to fail still appears in
// `calls`.
template <typename... Args>
int recordUiCall(const char* name, Args... args) {
    recordCall(name, args...);
    UiCallRecord& record = uiCallRecord();
    if (record.failing == name) {
        // Once the count is 0 it is not lowered any further, so each later call of this name fails
        // too.
        if (record.failingSkips == 0) {
            return 0;
        }
        --record.failingSkips;
    }
    return record.result;
}

// These entries keep more than text: the key frames as structs, and the share that an animation
// would hold on its end callback.
inline void addRecordingAnimations(Module::UserInterfaceInternal::UiNativeCalls& calls) {
    calls.createAnimation = [](uint32_t window, int32_t element, const TeskUiAnimationFrame* frames,
                               size_t count, int32_t* outIndex) {
        // Copying lets a test look at the frames after the call has returned. The copy replaces
        // the earlier one and is made even when the call then reports failure.
        uiCallRecord().frames.assign(frames, frames + count);
        *outIndex = 7;
        // The index 7 has already been written, also when this returns 0, so a caller has to go by
        // the result and not by the index. Only the number of frames goes into the text.
        return recordUiCall("createAnimation", window, element, count);
    };
    calls.updateAnimation = [](uint32_t window, int32_t element, int32_t index,
                               const TeskUiAnimationFrame* frames, size_t count) {
        uiCallRecord().frames.assign(frames, frames + count);
        return recordUiCall("updateAnimation", window, element, index, count);
    };
    calls.setOnAnimationEnd = [](uint32_t window, int32_t element, int32_t index,
                                 TeskUiAnimationEndCallback callback, std::shared_ptr<void> hold) {
        // hold.get() is read here, before the share is moved below. After the move it would be
        // null and be recorded as "none".
        const int result =
            recordUiCall("setOnAnimationEnd", window, element, index, callback, hold.get());
        if (result != 0) {
            // Only a successful call takes the share; after a failed one it ends with the
            // parameter. Installing a null share replaces the previous one and so lets go of it.
            uiCallRecord().endHold = std::move(hold);
        }
        return result;
    };
}

// Each query writes a fixed record when it succeeds, nothing when it fails.
template <typename Record>
int recordQuery(const char* name, uint32_t window, int32_t element, Record* out, Record written) {
    // Only the window and element are recorded. `out` and `written` must have the same type, which
    // is why a plain number is passed as size_t{12}.
    const int result = recordUiCall(name, window, element);
    if (result != 0) {
        *out = written;
    }
    return result;
}

// The answers are chosen to be awkward or distinct, such as swapped corners or a NaN height, so
// that a test can see how the caller treats each part.
inline void addRecordingQueries(Module::UserInterfaceInternal::UiNativeCalls& calls) {
    // Corners given swapped.
    calls.getRenderableBounds = [](uint32_t window, int32_t element, TeskUiAabb* out) {
        return recordQuery("getRenderableBounds", window, element, out,
                           TeskUiAabb{{10, 10}, {0, 0}, {-1, -1}, {-1, -1}});
    };
    calls.getElementFrame = [](uint32_t window, int32_t element, TeskUiAabb* out) {
        return recordQuery("getElementFrame", window, element, out,
                           TeskUiAabb{{-5, -5}, {5, 5}, {}, {}});
    };
    calls.getRenderableSize = [](uint32_t window, int32_t element, TeskUiPoint* out) {
        // A NaN height beside a valid width shows what a caller does with a point that is only
        // half usable.
        return recordQuery("getRenderableSize", window, element, out,
                           TeskUiPoint{3, std::nanf("")});
    };
    calls.measureText = [](uint32_t window, int32_t element, TeskUiTextMetrics* out) {
        return recordQuery("measureText", window, element, out, TeskUiTextMetrics{{4, 5}, 1.5f, 2});
    };
    calls.getTextCaretPosition = [](uint32_t window, int32_t element, size_t index,
                                    TeskUiPoint* out) {
        // recordQuery does not write the index, so it gets an entry of its own. One call thus
        // leaves two records, "caretAt(index)" first. The result of this entry is ignored; a
        // failure has to be set for "getTextCaretPosition".
        recordUiCall("caretAt", index);
        return recordQuery("getTextCaretPosition", window, element, out, TeskUiPoint{7, 8});
    };
    calls.hitTestText = [](uint32_t window, int32_t element, size_t* out, TeskUiPoint point) {
        // As with the caret, the point is recorded in a separate entry ahead of the query's own.
        recordUiCall("hitAt", point);
        return recordQuery("hitTestText", window, element, out, size_t{12});
    };
}

// Area 3 is added; areas 1 and 2 are listed.
inline void addRecordingTextAreas(Module::UserInterfaceInternal::UiNativeCalls& calls) {
    calls.addTextColourArea = [](uint32_t window, int32_t element, size_t start, size_t end,
                                 uint32_t* outId, TeskUiVec4 colour) {
        const int result = recordUiCall("addTextColourArea", window, element, start, end, colour);
        if (result != 0) {
            *outId = 3;
        }
        return result;
    };
    calls.listTextColourAreas = [](uint32_t window, int32_t element, TeskUiTextColourArea* out,
                                   size_t capacity, size_t* outCount) {
        const int result = recordUiCall("listTextColourAreas", window, element, capacity);
        const TeskUiTextColourArea areas[] = {{1, 0, 5, {1, 0, 0, 1}}, {2, 6, 9, {0, 0.5f, 1, 1}}};
        if (result != 0) {
            *outCount = 2;
            // Copies no more than the caller has room for, while the count above is the full 2. A
            // capacity of 1 gets the first area and a count of 2; a capacity of 0 gets only the
            // count.
            std::copy_n(areas, std::min<size_t>(capacity, 2), out);
        }
        return result;
    };
}

// Every C function of the table, recording.
inline Module::UserInterfaceInternal::UiNativeCalls recordingUiCalls() {
    Module::UserInterfaceInternal::UiNativeCalls calls;
// One generic lambda fits each signature, and the recorded name is made from the member itself, so
// the two cannot drift apart. It returns int; entries that need another return type, output values
// or struct arguments taken apart are written out by hand.
#define TESK_RECORD(member)                                                                        \
    calls.member = [](auto... args) { return recordUiCall(#member, args...); }
    TESK_RECORD(attachRoot);
    TESK_RECORD(attach);
    TESK_RECORD(setElementId);
    TESK_RECORD(detach);
    TESK_RECORD(setPosition);
    TESK_RECORD(setOrigin);
    TESK_RECORD(setScale);
    TESK_RECORD(setRotation);
    TESK_RECORD(setEnabled);
    TESK_RECORD(destroyElement);
    TESK_RECORD(setInheritAnimation);
    TESK_RECORD(setOpacityMode);
    TESK_RECORD(setContentPositioning);
    TESK_RECORD(setClipToBounds);
    TESK_RECORD(setClipToMask);
    TESK_RECORD(setClipMaskAlphaThreshold);
    TESK_RECORD(setHitTarget);
    TESK_RECORD(stopScroll);
    TESK_RECORD(scrollTo);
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
    TESK_RECORD(setMargin);
    TESK_RECORD(setContentFill);
    TESK_RECORD(setContentAlignX);
    TESK_RECORD(setContentAlignY);
    TESK_RECORD(setLayoutSize);
    TESK_RECORD(setLayoutAuto);
    TESK_RECORD(setLayoutAbsolutePosition);
    TESK_RECORD(setLayoutAbsoluteAabb);
    TESK_RECORD(setLayoutOrder);
    TESK_RECORD(setGrow);
    calls.setInputHandler = [](uint32_t window, int32_t element, uint32_t kind,
                               VorelInputCallback callback, void* user, VorelInputRelease release) {
        // Stored before the result is chosen, so a failed call changes it too, and a null user
        // clears the slot. at() throws for a kind of 8 or more.
        uiCallRecord().users.at(kind) = user;
        return recordUiCall("setInputHandler", window, element, kind, callback, user, release);
    };
    calls.setScroll = [](uint32_t window, int32_t element, TeskUiScrollOptions options) {
        // The options struct has no writeRecorded overload, so its fields are passed one by one.
        // The axis character becomes a one-character string, which lives until the whole call has
        // been recorded.
        return recordUiCall("setScroll", window, element, options.enabled,
                            std::string(1, options.axis).c_str(), options.wheelStep);
    };
    calls.getScrollOffset = [](uint32_t window, int32_t element, VorelInputPoint* out) {
        *out = {3.5f, std::nanf("")};
        // Unlike the queries made with recordQuery, the offset above is written even when this
        // returns 0. Its y is NaN.
        return recordUiCall("getScrollOffset", window, element);
    };
    calls.setInputOptions = [](uint32_t window, int32_t element, TeskUiInputOptions options) {
        return recordUiCall("setInputOptions", window, element, options.fields,
                            options.longPressMs);
    };
    calls.setWindowOptions = [](uint32_t window, TeskUiInputOptions options) {
        return recordUiCall("setWindowOptions", window, options.fields, options.longPressMs);
    };
    // Filled slots as the kinds' initials, "-" for an empty one.
    calls.setWindowHandlers = [](uint32_t window, const VorelInputCallback* callbacks,
                                 void* const* users, VorelInputRelease release) {
        std::string slots;
        for (size_t kind = 0; kind < 8; ++kind) {
            // All eight slots are overwritten, empty ones with null. Both arrays must therefore
            // have eight entries.
            uiCallRecord().users[kind] = users[kind];
            // A slot counts as filled only when it has both a callback and a user pointer.
            const bool filled = callbacks[kind] != nullptr && users[kind] != nullptr;
            // The kind is the index into the letters, so their order must follow the kind numbers.
            // Kinds 0 and 4 alone give "P---S---".
            slots += filled ? "PAHDSLXT"[kind] : '-';
        }
        return recordUiCall("setWindowHandlers", window, slots.c_str(), release);
    };
    TESK_RECORD(startAnimation);
    TESK_RECORD(stopAnimation);
    TESK_RECORD(setAnimationTime);
    TESK_RECORD(clearAnimationTime);
    TESK_RECORD(setFontOptions);
    TESK_RECORD(setTexture);
    TESK_RECORD(clearTexture);
    TESK_RECORD(setShaderPaths);
    TESK_RECORD(clearShader);
    TESK_RECORD(setShaderParams);
    TESK_RECORD(setElementShaderParams);
    TESK_RECORD(setTextString);
    TESK_RECORD(setTextSize);
    TESK_RECORD(setTextLetterSpacing);
    TESK_RECORD(setTextLineSpacing);
    TESK_RECORD(setTextColour);
    TESK_RECORD(deleteTextColourArea);
    TESK_RECORD(setTextFont);
    TESK_RECORD(setTextJustify);
    TESK_RECORD(setTextVerticalAlign);
    TESK_RECORD(setTextLayoutMode);
    TESK_RECORD(setTextMetricsBasis);
    TESK_RECORD(setTextAabb);
    TESK_RECORD(clearTextAabb);
    TESK_RECORD(setBoxColour);
    TESK_RECORD(setPanelColour);
    TESK_RECORD(setCircleColour);
    TESK_RECORD(setCircleInset);
    TESK_RECORD(setCircleStart);
    TESK_RECORD(setCircleEnd);
    TESK_RECORD(setCircleResolution);
    TESK_RECORD(setCircleRect);
    TESK_RECORD(setPanelSlice);
    TESK_RECORD(setSpriteFrame);
#undef TESK_RECORD
    addRecordingAnimations(calls);
    addRecordingTextAreas(calls);
    // Gives an element id instead of a success flag: 0 when the call fails, and 5 for any other
    // result.
    calls.registerElementRenderable = [](uint32_t window, int32_t element) -> uint32_t {
        return recordUiCall("registerElementRenderable", window, element) == 0 ? 0 : 5;
    };
    addRecordingQueries(calls);
    calls.windowExists = [](uint32_t) { return uiCallRecord().windowExists; };
    // A failed lookup gives -1 and not 0, so a caller that tests only for 0 would take it for an
    // element.
    calls.getElementById = [](uint32_t window, const char* name) -> int32_t {
        return recordUiCall("getElementById", window, name) == 0 ? -1 : 42;
    };
    return calls;
}

} // namespace Vorel::Testing
