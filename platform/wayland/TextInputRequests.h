#pragma once

#include "app/TextInputState.h"

#include <cstdint>
#include <string>

// The requests the text-input state machine sends; the session sends them
// on its text-input object, tests record them.
class TextInputRequests {
public:
    virtual ~TextInputRequests() = default;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual void surroundingText(const std::string& text, int32_t cursor, int32_t anchor) = 0;
    virtual void changeCause(uint32_t cause) = 0;
    virtual void contentType(uint32_t hint, uint32_t purpose) = 0;
    virtual void cursorRectangle(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Sends the commit and flushes.
    virtual void commit() = 0;
};
