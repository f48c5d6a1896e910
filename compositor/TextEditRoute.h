#pragma once

#include <cstdint>

struct TextInputEdit;

namespace Tesk {

// Hands the input method's edits for one window to the registered
// text-input callback as C records that live for the call.
class TextEditRoute {
public:
    explicit TextEditRoute(uint32_t windowId)
        : windowId(windowId) {}

    void operator()(const TextInputEdit& edit, uint32_t inputId) const;

private:
    uint32_t windowId;
};

} // namespace Tesk
