/*
 * C access to the session's clipboard through a Wayland client borrowed from one of the open
 * windows. With no such window, setting returns false and reading returns -1.
 */
#include "app/CApiGuard.h"
#include "compositor/CApiText.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "compositor/tesk_compositor.h"
#include "platform/wayland/WaylandClient.h"

#include <algorithm>
#include <string>

using Tesk::guardCApi;

namespace {

// The clipboard is the session's: the first window with a Wayland client
// acts for it.
WaylandClient* clipboardClient() {
    const Tesk::Compositor* compositor = Tesk::compositorService();
    if (compositor == nullptr) {
        return nullptr;
    }
    // Windows without a client are passed over, so the search goes on to the next id.
    for (const uint32_t id : compositor->listWindows()) {
        if (WaylandClient* client = compositor->getWaylandClient(id)) {
            return client;
        }
    }
    return nullptr;
}

} // namespace

bool tesk_set_clipboard_text(const char* text) {
    return guardCApi(false, [&] {
        WaylandClient* client = clipboardClient();
        return client != nullptr && client->set_clipboard_text(text ? text : "");
    });
}

int32_t tesk_get_clipboard_text(char* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        return -1;
    }
    // Emptied before anything can fail, so the caller has a terminated string even when -1 comes
    // back.
    buffer[0] = '\0';
    return guardCApi<int32_t>(-1, [&]() -> int32_t {
        WaylandClient* client = clipboardClient();
        std::string text;
        if (client == nullptr || !client->get_clipboard_text(text)) {
            return -1;
        }
        Tesk::copyCText(buffer, capacity, text);
        // Counts the bytes copied, without the NUL: 10 bytes of text and a capacity of 8 give 7.
        return static_cast<int32_t>(std::min(text.size(), capacity - 1));
    });
}
