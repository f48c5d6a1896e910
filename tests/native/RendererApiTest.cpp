/*
 * Checks that the renderer's C functions refuse cleanly when something they need is absent: the
 * services, the window, its renderer, a device or a usable argument. The fixture puts bare windows
 * straight into a compositor, which the test then publishes through scoped services. Asking for a
 * redraw is the one call here that succeeds, as it needs a renderer but no device.
 */
#include "native/tesk_renderer.h"

#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Windows without a device: every texture request is refused, never crashes.
class RendererApiTest : public ::testing::Test {
protected:
    // Reusing an id replaces its window. The flag is cleared so that a later true can only come
    // from a call under test.
    Vorel::Window& addWindow(std::uint32_t id, bool withRenderer) {
        auto& slot = compositor_.windows[id];
        slot = std::make_unique<Vorel::Window>();
        slot->id = id;
        if (withRenderer)
            slot->renderer = std::make_unique<Vorel::VulkanRenderer>();
        slot->redrawWanted = false;
        return *slot;
    }

    // Declared before the compositor, which is constructed with it and destroyed first.
    Vorel::Assets assets_;
    Tesk::Compositor compositor_{assets_};
};

TEST_F(RendererApiTest, RefusesWithoutServicesWindowRendererPoolOrValidArguments) {
    const std::uint8_t pixels[16] = {};
    EXPECT_EQ(tesk_renderer_create_texture_rgba(1, "t", 2, 2, 0), 0) << "no services";
    // Publishes the compositor until the test ends; the call above ran without it.
    TeskGlobal::ScopedServices services{TeskGlobal::Services{.compositor = &compositor_}};
    Vorel::Window& bare = addWindow(1, false);
    Vorel::Window& deviceless = addWindow(2, true);
    // Window 1 has no renderer, 2 has one without a device, and 3 does not exist.
    for (const std::uint32_t window : {1u, 2u, 3u}) {
        EXPECT_EQ(tesk_renderer_create_texture_rgba(window, "t", 2, 2, 0), 0) << window;
        // The 16 bytes make a 2 x 2 image: 4 bytes a pixel, 8 a row.
        EXPECT_EQ(tesk_renderer_update_texture_rgba(window, "t", pixels, 8, 2, 2, 0), 0) << window;
        EXPECT_EQ(tesk_renderer_destroy_texture(window, "t"), 0) << window;
        EXPECT_EQ(tesk_renderer_device_generation(window), 0) << window;
    }
    // A refused texture call must not ask for a redraw.
    EXPECT_FALSE(bare.redrawWanted || deviceless.redrawWanted);
    EXPECT_EQ(tesk_renderer_create_texture_rgba(2, nullptr, 2, 2, 0), 0);
    EXPECT_EQ(tesk_renderer_create_texture_rgba(2, "t", 0, 2, 0), 0);
    EXPECT_EQ(tesk_renderer_update_texture_rgba(2, "t", nullptr, 8, 2, 2, 0), 0);
    EXPECT_EQ(tesk_renderer_update_texture_rgba(2, "t", pixels, 8, 2, -1, 0), 0);

    EXPECT_EQ(tesk_renderer_request_window_render(1), 0) << "no renderer";
    EXPECT_EQ(tesk_renderer_request_window_render(3), 0) << "no window";
    EXPECT_EQ(tesk_renderer_request_window_render(2), 1);
    EXPECT_TRUE(deviceless.redrawWanted);
}

} // namespace
