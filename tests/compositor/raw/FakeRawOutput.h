#pragma once

#include "FakeRawSession.h"
#include "compositor/PlatformOutput.h"
#include "tests/support/wayland/TestToplevel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TeskTest {

// A raw display output of the fake session: reports the raw backend, shows
// its frames in a toplevel of the test compositor, keeps the window's
// callback bundle as the backend does, and lets a test decide whether it is
// ready and due.
class FakeRawOutput : public Tesk::PlatformOutput {
public:
    FakeRawOutput(std::shared_ptr<FakeRawSession> session, FakeDisplay display);
    ~FakeRawOutput() override;

    Tesk::OutputBackend backend() const override { return Tesk::OutputBackend::Raw; }
    Tesk::OutputMetadata metadata() const override { return display_.metadata; }
    VkSurfaceKHR createSurface(VkInstance instance) override;
    // Attached to a window, its connector present and presenting allowed.
    bool ready() const override { return isReady && attached && available && active; }
    bool presentationDue(double nowMs) const override;
    void presented(double nowMs) override { presentedAt.push_back(nowMs); }
    // Hands keyboard focus on when it holds it.
    void beforeDestroy() override;
    // Reports itself active to a window that can redraw.
    void setCallbacks(Tesk::OutputCallbacks bundle) override;
    void setPointerEvents(bool enabled) override { pointerEvents = enabled; }
    void setKeyboardInteractivity(std::uint32_t mode) override;

    // What the window gave it, to report events through.
    const Tesk::OutputCallbacks& bundle() const { return callbacks; }
    // A new origin in the layout.
    void moveTo(std::int32_t x, std::int32_t y) {
        display_.metadata.x = x;
        display_.metadata.y = y;
    }

    bool isReady = true;
    bool attached = false;
    bool available = true;
    bool active = true;
    bool pointerEvents = true;
    std::uint32_t keyboardInteractivity = 1;
    // Frames may go out from this steady time on.
    double dueFromMs = 0.0;
    std::vector<double> presentedAt;
    int beforeDestroyCalls = 0;

private:
    std::shared_ptr<FakeRawSession> session_;
    FakeDisplay display_;
    TestToplevel toplevel_;
};

} // namespace TeskTest
