#pragma once

// Stand-ins for the UI C functions that record each call as text, such as
// "setPosition(1,2,3,4)", and return what the test chose.

#include "modules/ui/UiNativeCalls.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace Vorel::Testing {

struct UiCallRecord {
    std::vector<std::string> calls;
    // What every recorded C function returns.
    int result = 1;
    // The user pointers of the last installed handlers, by kind.
    std::array<void*, 8> users{};
};

inline UiCallRecord& uiCallRecord() {
    static UiCallRecord record;
    return record;
}

inline void writeRecorded(std::ostringstream& text, float value) {
    if (std::isnan(value)) {
        text << "NaN";
    } else {
        text << value;
    }
}
inline void writeRecorded(std::ostringstream& text, TeskUiPoint point) {
    writeRecorded(text, point.x);
    text << ',';
    writeRecorded(text, point.y);
}
inline void writeRecorded(std::ostringstream& text, const char* value) {
    text << value;
}
inline void writeRecorded(std::ostringstream& text, void* value) {
    text << (value ? "user" : "none");
}
inline void writeRecorded(std::ostringstream& text, VorelInputCallback value) {
    text << (value ? "bridge" : "none");
}
inline void writeRecorded(std::ostringstream& text, VorelInputRelease value) {
    text << (value ? "release" : "none");
}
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
    const float values[] = {vertex.x, vertex.y, vertex.z, vertex.r, vertex.g,
                            vertex.b, vertex.a, vertex.u, vertex.v};
    text << '{';
    for (size_t index = 0; index < 9; ++index) {
        text << (index == 0 ? "" : " ");
        writeRecorded(text, values[index]);
    }
    text << '}';
}
template <typename Item>
std::string recordedList(const Item* items, size_t count) {
    std::ostringstream text;
    text << (items == nullptr ? "null" : "") << '[';
    for (size_t index = 0; index < count; ++index) {
        text << (index == 0 ? "" : " ");
        writeRecorded(text, items[index]);
    }
    text << ']';
    return text.str();
}

template <typename Integer>
void writeRecorded(std::ostringstream& text, Integer value) {
    text << value;
}

// Adds "name(arg,arg...)" to the record.
template <typename... Args>
void recordCall(const char* name, Args... args) {
    std::ostringstream text;
    text << name << '(';
    const char* separator = "";
    ((text << separator, writeRecorded(text, args), separator = ","), ...);
    text << ')';
    uiCallRecord().calls.push_back(text.str());
}

template <typename... Args>
int recordUiCall(const char* name, Args... args) {
    recordCall(name, args...);
    return uiCallRecord().result;
}

// Every C function of the table, recording.
inline Module::UserInterfaceInternal::UiNativeCalls recordingUiCalls() {
    Module::UserInterfaceInternal::UiNativeCalls calls;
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
#undef TESK_RECORD
    calls.setInputHandler = [](uint32_t window, int32_t element, uint32_t kind,
                               VorelInputCallback callback, void* user, VorelInputRelease release) {
        uiCallRecord().users.at(kind) = user;
        return recordUiCall("setInputHandler", window, element, kind, callback, user, release);
    };
    calls.setScroll = [](uint32_t window, int32_t element, TeskUiScrollOptions options) {
        return recordUiCall("setScroll", window, element, options.enabled,
                            std::string(1, options.axis).c_str(), options.wheelStep);
    };
    calls.getScrollOffset = [](uint32_t window, int32_t element, VorelInputPoint* out) {
        *out = {3.5f, std::nanf("")};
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
            uiCallRecord().users[kind] = users[kind];
            const bool filled = callbacks[kind] != nullptr && users[kind] != nullptr;
            slots += filled ? "PAHDSLXT"[kind] : '-';
        }
        return recordUiCall("setWindowHandlers", window, slots.c_str(), release);
    };
    calls.getElementById = [](uint32_t window, const char* name) -> int32_t {
        return recordUiCall("getElementById", window, name) == 0 ? -1 : 42;
    };
    return calls;
}

} // namespace Vorel::Testing
