/*
 * Turns output events into changes of the session's output records and of the clients shown on
 * those outputs. Each listener wraps its data pointer in an OutputUpdate, looks the record up by
 * the protocol object that sent the event, and writes the fields it received. Mode and logical
 * position are also passed to the clients whose selected output it is. The two done events end a
 * batch and go through settled(), which makes the surfaces follow the scale.
 */
#include "platform/wayland/OutputEvents.h"

#include "platform/wayland/SurfaceScale.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include "platform/wayland/WaylandDebug.h"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>


namespace {

// Every listener ends in a client sync, whether or not a record matched.
class OutputUpdate {
public:
    // A null session makes the update invalid: the listener returns at once and the destructor
    // syncs nothing.
    explicit OutputUpdate(void* data) : session_(static_cast<WaylandSession*>(data)) {}
    // The update is the first local of each listener and so is destroyed last, which puts the sync
    // after all of the listener's writes, on early returns too.
    ~OutputUpdate() {
        if (session_ != nullptr) {
            session_->syncClients();
        }
    }
    // A copy would sync the clients a second time when it is destroyed.
    OutputUpdate(const OutputUpdate&) = delete;
    OutputUpdate& operator=(const OutputUpdate&) = delete;

    bool valid() const { return session_ != nullptr; }
    WaylandSession& session() const { return *session_; }

private:
    WaylandSession* session_;
};

// Visits the clients whose selected output is this one. Without the null check, a null output
// would match every client whose output() is null.
template <typename Visit>
void forClientsOn(const WaylandSession& session, const wl_output* output, Visit visit) {
    session.registry().forEach([&](uint64_t, WaylandClient& client) {
        if (output != nullptr && client.output() == output) {
            visit(client);
        }
    });
}

} // namespace

// The result points into the session's own list, so it is used within the one event and not kept.
// Null means that no record has this output; listeners then skip the record.
WaylandOutputInfo* OutputEvents::record(WaylandSession& session, const wl_output* output) {
    for (auto& info : session.outputs_) {
        if (info.output == output) {
            return &info;
        }
    }
    return nullptr;
}

// The xdg-output events carry no wl_output, so the record is what leads from the one object to the
// other.
WaylandOutputInfo* OutputEvents::record(WaylandSession& session, const zxdg_output_v1* xdgOutput) {
    for (auto& info : session.outputs_) {
        if (info.xdg_output == xdgOutput) {
            return &info;
        }
    }
    return nullptr;
}

// The slots must stand in the protocol's event order. The two null ones belong to wl_output's own
// name and description events; libwayland aborts on an event without a handler, so outputs must be
// bound at a version that does not send them.
const wl_output_listener OutputEvents::outputListener = {
    &OutputEvents::geometry, &OutputEvents::mode, &OutputEvents::done, &OutputEvents::scale,
    nullptr, nullptr};

const zxdg_output_v1_listener OutputEvents::xdgOutputListener = {
    &OutputEvents::logicalPosition, &OutputEvents::logicalSize, &OutputEvents::xdgDone,
    &OutputEvents::name, &OutputEvents::description};

void OutputEvents::geometry(void* data, wl_output* output, int32_t x, int32_t y,
                            int32_t physicalWidth, int32_t physicalHeight, int32_t subpixel,
                            const char* make, const char* model, int32_t transform) {
    const OutputUpdate update(data);
    if (!update.valid()) {
        return;
    }
    WaylandOutputInfo* info = record(update.session(), output);
    if (info != nullptr) {
        info->physical_width_mm = physicalWidth;
        info->physical_height_mm = physicalHeight;
        // Null becomes empty text, because a std::string must not be built from a null pointer.
        info->make = make == nullptr ? "" : make;
        info->model = model == nullptr ? "" : model;
        info->subpixel = subpixel;
        info->transform = transform;
        info->has_geometry = true;
        // The xdg-output description event writes the same field, so whichever of the two events
        // comes last stands.
        info->description = info->make + " " + info->model;
    }
    forClientsOn(update.session(), output, [&](WaylandClient&) {
        waylandDebug() << "[wayland] Selected output position: " << x << ", " << y << "\n";
    });
    if (info != nullptr) {
        waylandDebug() << "[wayland] Output " << info->name << " position: " << x << ", " << y << "\n";
    }
}

void OutputEvents::mode(void* data, wl_output* output, uint32_t flags, int32_t width,
                        int32_t height, int32_t refresh) {
    const OutputUpdate update(data);
    if (!update.valid()) {
        return;
    }
    waylandDebug() << "[wayland] Output mode: " << width << "x" << height << " @ " << refresh
            << "Hz (flags: " << flags << ")\n";
    // Other modes are only what the output could do, not what it does.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) {
        return;
    }
    if (WaylandOutputInfo* info = record(update.session(), output)) {
        info->width = width;
        info->height = height;
        info->refresh_mhz = refresh;
        info->mode_flags = flags;
        info->has_mode = true;
    }
    // This is the mode's size in hardware pixels, before transform and scale; the logical size is
    // kept in the record only.
    forClientsOn(update.session(), output,
                 [&](WaylandClient& client) { client.setOutputSize(width, height); });
}

void OutputEvents::done(void* data, wl_output*) {
    const OutputUpdate update(data);
    if (update.valid()) {
        settled(update.session());
    }
}

// An output's description is complete: every surface follows the scale of
// the outputs it is on, which may have changed with it.
void OutputEvents::settled(WaylandSession& session) {
    // Clients are synced before the walk, and once more after it, when the calling listener's
    // OutputUpdate is destroyed.
    session.syncClients();
    session.registry().forEach([](uint64_t, WaylandClient& client) { SurfaceScale::follow(client); });
}

// Only records the factor. Surfaces follow it from settled(), when a done event says that the
// batch is complete.
void OutputEvents::scale(void* data, wl_output* output, int32_t factor) {
    const OutputUpdate update(data);
    if (!update.valid()) {
        return;
    }
    if (WaylandOutputInfo* info = record(update.session(), output)) {
        info->scale = factor;
    }
}

void OutputEvents::logicalPosition(void* data, zxdg_output_v1* xdgOutput, int32_t x, int32_t y) {
    const OutputUpdate update(data);
    if (!update.valid()) {
        return;
    }
    WaylandOutputInfo* info = record(update.session(), xdgOutput);
    // Without a record there is no wl_output to find the clients by, so nothing can be passed on.
    if (info == nullptr) {
        return;
    }
    info->logical_x = x;
    info->logical_y = y;
    forClientsOn(update.session(), info->output, [&](WaylandClient& client) {
        client.setOutputLogicalPosition(x, y);
        waylandDebug() << "[wayland] Selected output logical position: " << x << ", " << y << "\n";
    });
}

void OutputEvents::logicalSize(void* data, zxdg_output_v1* xdgOutput, int32_t width, int32_t height) {
    const OutputUpdate update(data);
    if (!update.valid()) {
        return;
    }
    if (WaylandOutputInfo* info = record(update.session(), xdgOutput)) {
        info->logical_width = width;
        info->logical_height = height;
    }
}

// Settles just as done() does. Both may arrive for one change, so settled() has to bear being run
// twice.
void OutputEvents::xdgDone(void* data, zxdg_output_v1*) {
    const OutputUpdate update(data);
    if (update.valid()) {
        settled(update.session());
    }
}

// This is the name that OutputDirectory::find() compares first. Geometry may arrive before it, in
// which case the log line there shows the name as it was until then.
void OutputEvents::name(void* data, zxdg_output_v1* xdgOutput, const char* name) {
    const OutputUpdate update(data);
    if (!update.valid()) {
        return;
    }
    if (WaylandOutputInfo* info = record(update.session(), xdgOutput)) {
        info->name = name == nullptr ? "" : name;
    }
}

void OutputEvents::description(void* data, zxdg_output_v1* xdgOutput, const char* description) {
    const OutputUpdate update(data);
    if (!update.valid()) {
        return;
    }
    if (WaylandOutputInfo* info = record(update.session(), xdgOutput)) {
        info->description = description == nullptr ? "" : description;
    }
}
