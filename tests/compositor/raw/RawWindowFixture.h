#pragma once

#include "FakeRawOutput.h"
#include "FakeRawSession.h"
#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TeskTest {

// The process's compositor with raw sessions of the fake kind, offering the
// displays "FAKE-1" and "FAKE-2" (320x240 at 60 Hz, ids "card0-" and the
// name) and "BROKEN" (no surface), the input devices "event0" (a keyboard)
// and "event1" (a touchpad bound to FAKE-2), and a steady clock the test
// moves by hand.
class RawWindowFixture : public ::testing::Test {
protected:
    RawWindowFixture();
    ~RawWindowFixture() override;

    // A raw window on the display through the C function; 0 on failure.
    uint32_t createRawWindow(const char* display);
    // The first phase only, with its reason.
    std::string rawPreparationError(const char* display);
    Vorel::Window& window(uint32_t id);
    FakeRawOutput& output(uint32_t id);
    // The session the compositor holds now; fails the test when none.
    FakeRawSession& session();
    // Presents until a frame of the window went out, moving the clock past
    // each back-off; false when none did.
    bool presentFirstFrame(uint32_t id);

    HeadlessCompositor headless_;
    VulkanLayerEnvironment layer_;
    Vorel::Assets assets_;
    Tesk::Compositor compositor_{assets_};
    Vorel::UiRegistry uiRegistry_;
    TeskGlobal::ScopedServices services_{{&assets_, nullptr, nullptr, &compositor_, &uiRegistry_}};
    double clockMs_ = 1000.0;
    int sessionsMade_ = 0;
};

} // namespace TeskTest
