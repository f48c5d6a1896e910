/*
 * Gives each test its own compositor, and clients that share one session to it. A client has to be
 * configured before present() can draw it at its size, and pumpUntil() drives the events that get
 * it there. Buffers handed out by present() belong to the fixture until it ends.
 */
#include "WaylandFixture.h"

#include "tests/support/wayland/ShmBuffer.h"

#include <wayland-client.h>

namespace TeskTest {

WaylandFixture::WaylandFixture(const CompositorOptions& options)
    : compositor_(std::make_unique<HeadlessCompositor>(options)) {
    compositor_->exportEnvironment();
}

// The body runs before the members are destroyed, so the buffers go while the session they came
// from still exists.
WaylandFixture::~WaylandFixture() {
    for (wl_buffer* buffer : buffers_) {
        wl_buffer_destroy(buffer);
    }
}

bool WaylandFixture::pumpUntil(const std::function<bool()>& done) {
    return session_->dispatchUntil(done, std::chrono::seconds(30));
}

std::unique_ptr<WaylandClient> WaylandFixture::makeClient() {
    return std::make_unique<WaylandClient>(session_);
}

std::unique_ptr<WaylandClient> WaylandFixture::makeLayer(const std::string& location, int width,
                                                         int height) {
    auto client = makeClient();
    EXPECT_TRUE(client->initialize_with_location(location, 0, 0, width, height, "top-left", "none",
                                                 true, ""))
        << client->last_error();
    EXPECT_TRUE(pumpUntil([&] { return client->configured(); }));
    return client;
}

void WaylandFixture::present(WaylandClient& client, uint32_t argb) {
    const int scale = client.buffer_scale();
    // Buffers are measured in pixels: 400 x 300 at scale 2 needs 800 x 600.
    wl_buffer* buffer = makeSolidBuffer(session_->globals().shm, client.width() * scale,
                                        client.height() * scale, argb);
    wl_surface_attach(client.surface(), buffer, 0, 0);
    wl_surface_damage_buffer(client.surface(), 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(client.surface());
    wl_display_flush(session_->globals().display);
    client.frame_presented();
    // Kept because the compositor may still read the buffer after the commit.
    buffers_.push_back(buffer);
}

} // namespace TeskTest
