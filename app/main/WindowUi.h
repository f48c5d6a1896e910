#pragma once

#include <cstdint>

namespace Vorel {
struct UiRegistry;
}

namespace Tesk {

// Drops the UI of a window that went away: its input is cancelled with
// "window-closed" while it is kept alive, then its registry entry is removed.
// A window without a UI changes nothing.
void forgetWindowUi(Vorel::UiRegistry& registry, uint32_t windowId);

} // namespace Tesk
