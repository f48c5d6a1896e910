/*
 * Answers questions about a window's scale and geometry for C callers, and changes how its UI is
 * scaled. Each entry point checks its arguments first, then does its work inside guardCApi, where
 * compositorWith yields the compositor for the window id. The two queries branch on isRawWindow: a
 * raw window is described from its output, any other from its Wayland client. The scaling call
 * works on the window's UI in the shared registry instead, and writes back the resulting canvas
 * size and scale.
 */
#include "compositor/tesk_compositor.h"

#include "app/CApiGuard.h"
#include "app/TeskGlobal.h"
#include "compositor/CApiText.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "platform/wayland/WaylandClient.h"
#include "ui/UiRegistry.h"

#include <cstring>

using Tesk::compositorWith;
using Tesk::copyCText;
using Tesk::guardCApi;

namespace {

// Highest UiScaleMode value accepted; tesk_set_ui_scaling casts the integer straight to the enum,
// so the two must stay in step.
constexpr int32_t lastScaleMode = 3;

// The lock surface is tested first and wins over whatever location says. A location that matches
// none of the names below is reported as "bar".
const char* waylandRole(const WaylandClient& client) {
    const std::string& location = client.location();
    if (client.hasLockSurface()) {
        return "lock";
    }
    if (location == "xdg-window") {
        return "window";
    }
    if (location == "floating") {
        return "overlay";
    }
    return location == "background" ? "background" : "bar";
}

// The exclusive sizes, edge and anchor are not touched here and keep the zeros from the caller's
// memset.
void fillRawPlacement(TeskWindowInfo& info, const Tesk::PlatformOutput& output) {
    const Tesk::OutputMetadata metadata = output.metadata();
    info.x = info.outputLogicalX = info.onscreenX = metadata.x;
    info.y = info.outputLogicalY = info.onscreenY = metadata.y;
    copyCText(info.role, sizeof info.role, "raw");
}

// The margins serve as the window's x and y. A floating window reports its anchor and leaves edge
// empty; the others report their location as edge and leave anchor empty.
void fillWaylandPlacement(TeskWindowInfo& info, const WaylandClient& client) {
    info.x = client.margin_x();
    info.y = client.margin_y();
    info.outputLogicalX = client.output_logical_x();
    info.outputLogicalY = client.output_logical_y();
    // The client's array runs clockwise from the top: top, right, bottom, left.
    const auto& edges = client.edge_sizes();
    info.exclusiveTop = edges[0];
    info.exclusiveRight = edges[1];
    info.exclusiveBottom = edges[2];
    info.exclusiveLeft = edges[3];
    copyCText(info.role, sizeof info.role, waylandRole(client));
    const bool floating = client.location() == "floating";
    if (floating) {
        copyCText(info.anchor, sizeof info.anchor, client.anchor());
    } else {
        copyCText(info.edge, sizeof info.edge, client.location());
    }
    // Only floating windows are shifted by their exclusive sizes: with x 10 and a left size of 4,
    // onscreenX is 14, while a bar with the same values gets 10.
    info.onscreenX = info.x + (floating ? info.exclusiveLeft : 0);
    info.onscreenY = info.y + (floating ? info.exclusiveTop : 0);
}

} // namespace

bool tesk_get_scale_status(uint32_t window, char* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        return false;
    }
    // Terminated before the lookup, so a false return past this point leaves an empty string and
    // not the caller's old bytes.
    buffer[0] = '\0';
    return guardCApi(false, [&] {
        Tesk::Compositor* compositor = compositorWith(window);
        if (compositor == nullptr) {
            return false;
        }
        if (compositor->isRawWindow(window)) {
            copyCText(buffer, capacity, "raw: one logical unit per output pixel");
            return true;
        }
        const WaylandClient* client = compositor->getWaylandClient(window);
        if (client == nullptr) {
            return false;
        }
        copyCText(buffer, capacity, client->get_scale_status());
        return true;
    });
}

bool tesk_get_window_info(uint32_t window, TeskWindowInfo* out) {
    if (out == nullptr) {
        return false;
    }
    // Cleared before the lookup so that exists stays 0 when the window is unknown.
    std::memset(out, 0, sizeof *out);
    return guardCApi(false, [&] {
        Tesk::Compositor* compositor = compositorWith(window);
        const Vorel::Window* record = compositor ? compositor->getWindow(window) : nullptr;
        if (record == nullptr) {
            return false;
        }
        out->exists = 1;
        out->id = record->id;
        out->width = record->width;
        out->height = record->height;
        out->bufferScale = record->bufferScale;
        out->fractionalScale = record->fractionalScale;
        if (compositor->isRawWindow(window)) {
            // A window that is neither raw nor has a client still succeeds, with its size and
            // scales filled but its placement and role left zero.
            fillRawPlacement(*out, *compositor->getOutput(window));
        } else if (const WaylandClient* client = compositor->getWaylandClient(window)) {
            fillWaylandPlacement(*out, *client);
        }
        return true;
    });
}

bool tesk_set_ui_scaling(uint32_t window, int32_t mode, float referenceWidth,
                         float referenceHeight, float* outWidth, float* outHeight,
                         float* outScale) {
    // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, whereas a test
    // for <= 0 would let it through.
    if (mode < 0 || mode > lastScaleMode || !(referenceWidth > 0.0f) ||
        !(referenceHeight > 0.0f)) {
        return false;
    }
    return guardCApi(false, [&] {
        Tesk::Compositor* compositor = compositorWith(window);
        Vorel::Window* record = compositor ? compositor->getWindow(window) : nullptr;
        Vorel::UiRegistry* registry = TeskGlobal::services().uiRegistry;
        if (record == nullptr || registry == nullptr) {
            return false;
        }
        // The shared pointer keeps the UI alive until its canvas size and scale have been read
        // below.
        std::shared_ptr<Vorel::UserInterface> ui = registry->get(window);
        if (!ui) {
            ui = registry->ensure(window, record->width, record->height);
        } else if (record->width > 0 && record->height > 0) {
            // An existing UI takes the record's current size before the new scaling; while either
            // dimension is zero or negative it keeps the size it had.
            ui->setOutputSize({static_cast<float>(record->width), static_cast<float>(record->height)});
        }
        ui->setUiScaling({referenceWidth, referenceHeight},
                         static_cast<Vorel::UserInterface::UiScaleMode>(mode));
        record->redrawWanted = true;
        // Reached only on success, so the three outputs stay untouched when the call returns
        // false.
        if (outWidth) {
            *outWidth = ui->canvasSize.x;
        }
        if (outHeight) {
            *outHeight = ui->canvasSize.y;
        }
        if (outScale) {
            *outScale = ui->uiScale;
        }
        return true;
    });
}
