#pragma once

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

struct wl_buffer;

namespace TeskTest {

// A test compositor of the given kind for the test, its display exported
// to this process, and one session to it.
class WaylandFixture : public ::testing::Test {
protected:
    explicit WaylandFixture(const CompositorOptions& options = {});
    ~WaylandFixture() override;

    CompositorControl& control() { return compositor_->control(); }
    // Dispatches the session until done() holds; false after 30 s.
    bool pumpUntil(const std::function<bool()>& done);
    // A client of the shared session.
    std::unique_ptr<WaylandClient> makeClient();
    // A layer surface of the given location on the shared session,
    // configured; fails the test otherwise.
    std::unique_ptr<WaylandClient> makeLayer(const std::string& location, int width = 0,
                                             int height = 0);
    // Attaches a buffer of one colour at the client's size and scale,
    // commits it, and tells the client a frame went out.
    void present(WaylandClient& client, uint32_t argb = 0xFF336699);

    std::unique_ptr<HeadlessCompositor> compositor_;
    std::shared_ptr<WaylandSession> session_ = std::make_shared<WaylandSession>();
    std::vector<wl_buffer*> buffers_;
};

} // namespace TeskTest
