/*
 * Sets a window's cursor from a name: a raw window passes it unchanged to its output, while a
 * Wayland window goes through its client, by shape for a name in the built-in table and by theme
 * for other names.
 */
#include "app/CApiGuard.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "compositor/tesk_compositor.h"
#include "platform/wayland/WaylandClient.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

using Shape = WaylandClient::CursorShape;

// The built-in names, exact case; anything else is a theme cursor.
constexpr std::array<std::pair<std::string_view, Shape>, 13> builtInCursors{{
    {"default", Shape::Arrow},
    {"arrow", Shape::Arrow},
    {"ibeam", Shape::Text},
    {"text", Shape::Text},
    {"hand", Shape::Hand},
    {"pointer", Shape::Hand},
    {"crosshair", Shape::Crosshair},
    {"ew-resize", Shape::ResizeEW},
    {"ns-resize", Shape::ResizeNS},
    {"nwse-resize", Shape::ResizeNWSE},
    {"nesw-resize", Shape::ResizeNESW},
    {"wait", Shape::Wait},
    {"progress", Shape::Wait},
}};

bool setWaylandCursor(WaylandClient& client, std::string_view name) {
    if (name.empty()) {
        return false;
    }
    // Names match whole: "hand" and "pointer" both become Shape::Hand, while "Hand" runs off the
    // end of the table and is asked of the theme.
    for (const auto& [builtIn, shape] : builtInCursors) {
        if (builtIn == name) {
            return client.set_cursor(shape);
        }
    }
    return client.set_cursor_from_name(std::string(name));
}

} // namespace

bool tesk_set_cursor(uint32_t window, const char* name) {
    return Tesk::guardCApi(false, [&] {
        Tesk::Compositor* compositor = Tesk::compositorWith(window);
        if (compositor == nullptr) {
            return false;
        }
        if (compositor->isRawWindow(window)) {
            return name != nullptr && compositor->getOutput(window)->setCursor(name);
        }
        WaylandClient* client = compositor->getWaylandClient(window);
        // A null name turns into the empty one, which setWaylandCursor refuses before it reaches
        // the client.
        return client != nullptr && setWaylandCursor(*client, name ? name : "");
    });
}
