#pragma once

#include "FakeRawSession.h"
#include "compositor/PlatformOutput.h"
#include "tests/support/wayland/TestToplevel.h"

#include <memory>
#include <vector>

namespace TeskTest {

// A raw display output of the fake session: reports the raw backend, shows
// its frames in a toplevel of the test compositor, and lets a test decide
// whether it is ready and due.
class FakeRawOutput : public Tesk::PlatformOutput {
public:
    FakeRawOutput(std::shared_ptr<FakeRawSession> session, FakeDisplay display);
    ~FakeRawOutput() override;

    Tesk::OutputBackend backend() const override { return Tesk::OutputBackend::Raw; }
    Tesk::OutputMetadata metadata() const override { return display_.metadata; }
    VkSurfaceKHR createSurface(VkInstance instance) override;
    bool ready() const override { return isReady; }
    bool presentationDue(double nowMs) const override;
    void presented(double nowMs) override { presentedAt.push_back(nowMs); }
    void beforeDestroy() override { ++beforeDestroyCalls; }

    bool isReady = true;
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
