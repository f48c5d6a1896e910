#pragma once

#include "compositor/Compositor.h"

#include <cstdint>
#include <memory>

namespace TeskTest {

// A window record without renderer, client or output: it stands for a window
// where what is tested needs no display.
inline Vorel::Window& addWindowRecord(Tesk::Compositor& compositor, uint32_t id,
                                      int32_t width = 0, int32_t height = 0) {
    auto& slot = compositor.windows[id];
    slot = std::make_unique<Vorel::Window>();
    slot->id = id;
    slot->width = width;
    slot->height = height;
    return *slot;
}

} // namespace TeskTest
