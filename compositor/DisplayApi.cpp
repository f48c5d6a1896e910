/*
 * Lists the outputs as flat C records. A short-lived headless client joins the session, the
 * session's outputs are read as text properties, and fill turns those into fixed-size texts and
 * integers. A failed listing gives -1, which a caller can tell from 0, a listing without outputs.
 */
#include "compositor/tesk_compositor.h"

#include "app/CApiGuard.h"
#include "compositor/CApiText.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "platform/wayland/OutputDirectory.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include <wayland-client.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Properties = std::map<std::string, std::string>;

std::string textOf(const Properties& properties, const char* key) {
    const auto found = properties.find(key);
    return found == properties.end() ? std::string() : found->second;
}

// Absent or unreadable numbers are 0.
int32_t numberOf(const Properties& properties, const char* key) {
    const std::string text = textOf(properties, key);
    int32_t value = 0;
    // from_chars stops at the first character that does not fit: "59.94" gives 59, while "abc", an
    // empty text or a number too large for int32_t leave the 0 set above.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void fill(TeskDisplayInfo& info, const Properties& properties) {
    std::memset(&info, 0, sizeof info);
    Tesk::copyCText(info.display, sizeof info.display, textOf(properties, "display"));
    Tesk::copyCText(info.name, sizeof info.name, textOf(properties, "name"));
    Tesk::copyCText(info.make, sizeof info.make, textOf(properties, "make"));
    Tesk::copyCText(info.model, sizeof info.model, textOf(properties, "model"));
    const std::pair<int32_t*, const char*> numbers[] = {
        {&info.physical_width_mm, "physical_width_mm"},
        {&info.physical_height_mm, "physical_height_mm"},
        {&info.subpixel_layout, "subpixel_layout"},
        {&info.transform, "transform"},
        {&info.width, "width"},
        {&info.height, "height"},
        {&info.refresh_rate, "refresh_rate"},
        {&info.mode_flags, "mode_flags"},
        {&info.scale_factor, "scale_factor"},
        {&info.logical_x, "logical_x"},
        {&info.logical_y, "logical_y"},
        {&info.logical_width, "logical_width"},
        {&info.logical_height, "logical_height"},
    };
    for (const auto& [field, key] : numbers) {
        *field = numberOf(properties, key);
    }
}

// The outputs as a client of the compositor's session (or of a session of its
// own without the compositor) sees them after two round trips.
bool readOutputs(std::vector<Properties>& outputs) {
    Tesk::Compositor* compositor = Tesk::compositorService();
    // Declared before the client, this reference keeps the session alive until the client is gone.
    const auto session =
        compositor ? compositor->waylandSession() : std::make_shared<WaylandSession>();
    WaylandClient client(session);
    if (!client.initialize_headless()) {
        return false;
    }
    // Objects bound by handlers during the first round trip have their first events delivered by
    // the end of the second, so reading after one could miss output details.
    wl_display_roundtrip(client.get_display());
    wl_display_roundtrip(client.get_display());
    outputs = OutputDirectory::properties(session->outputs());
    return true;
}

} // namespace

int32_t tesk_list_displays(TeskDisplayInfo* out, int32_t capacity) {
    return Tesk::guardCApi<int32_t>(-1, [&]() -> int32_t {
        std::vector<Properties> outputs;
        if (!readOutputs(outputs)) {
            return -1;
        }
        // Tested before std::min converts capacity to an unsigned type, where a negative one would
        // become huge.
        if (out != nullptr && capacity > 0) {
            const auto filled = std::min<std::size_t>(outputs.size(), capacity);
            for (std::size_t index = 0; index < filled; ++index) {
                fill(out[index], outputs[index]);
            }
        }
        // The full count, not the filled one: with 3 outputs and a capacity of 2, two records are
        // written and 3 is returned, so a call with null can size the array.
        return static_cast<int32_t>(outputs.size());
    });
}
