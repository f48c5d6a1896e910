#include "platform/wayland/WaylandClient.h"

#include "app/Debug.h"

#include <atomic>

namespace {
std::atomic<bool> cursorTheming{true};
}

void WaylandClient::setCursorThemingEnabled(bool enabled) {
    cursorTheming = enabled;
    if (!enabled) {
        Vorel::Debug::stream(Vorel::Debug::Channel::Wayland)
            << "[wayland] cursor: theming disabled via CLI flag\n";
    }
}

bool WaylandClient::cursorThemingEnabled() {
    return cursorTheming;
}
