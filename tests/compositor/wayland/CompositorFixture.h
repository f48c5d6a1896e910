#pragma once

#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace TeskTest {

// The process's compositor and services on a private test compositor, with
// window renderers on lavapipe through the test-platform layer.
class CompositorFixture : public ::testing::Test {
protected:
    explicit CompositorFixture(const CompositorOptions& options = {});
    ~CompositorFixture() override;

    CompositorControl& control() { return headless_.control(); }
    Vorel::Window& window(uint32_t id);
    // Pumps the compositor's events until done() holds; false after 30 s.
    bool pumpUntil(const std::function<bool()>& done);
    // Receives and handles every event the test compositor has sent so far
    // (a toplevel's configure confirming its first size, say).
    void settle();
    // Clears the window in an opaque colour and presents it once its
    // surface is configured; false when no frame went out.
    bool presentColour(uint32_t id, float red, float green, float blue);
    // Sends what this process asked of the test compositor, then waits for
    // the condition there.
    bool compositorShows(const std::string& condition);
    // Waits until the output's pixel (buffer coordinates) has that colour.
    bool showsColour(int x, int y, uint32_t rgb, const std::string& output = {});

    HeadlessCompositor headless_;
    VulkanLayerEnvironment layer_;
    Vorel::Assets assets_;
    Tesk::Compositor compositor_{assets_};
    Vorel::UiRegistry uiRegistry_;
    TeskGlobal::ScopedServices services_{{&assets_, nullptr, nullptr, &compositor_, &uiRegistry_}};
    int wakeFd_ = -1;
};

// Requests of each role, with the texts they point to kept by the caller.
TeskWindowCreateOptions barRequest(int edge, int thickness, const char* nameSpace);
TeskWindowCreateOptions overlayRequest(int width, int height, const char* nameSpace);
TeskWindowCreateOptions backgroundRequest(const char* nameSpace);
TeskWindowCreateOptions toplevelRequest(int width, int height, const char* appId);
TeskWindowCreateOptions lockRequest();

} // namespace TeskTest
