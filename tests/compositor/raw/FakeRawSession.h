#pragma once

#include "compositor/RawDisplaySession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace TeskTest {

class FakeRawOutput;

// One display a fake raw session offers.
struct FakeDisplay {
    Tesk::OutputMetadata metadata;
    // Its output makes no Vulkan surface.
    bool surfaceFails = false;
};

// A raw session without DRM: its outputs are toplevels on the test
// compositor, drawn by lavapipe through the Vulkan instance the session
// owns. It moves keyboard focus as the raw backend does, lets a test unplug
// and replug displays and run code inside its pump, and counts what the
// compositor asks of it.
class FakeRawSession : public Tesk::RawDisplaySession,
                       public std::enable_shared_from_this<FakeRawSession> {
public:
    FakeRawSession(std::string ttyPath, std::vector<FakeDisplay> displays);
    ~FakeRawSession() override;

    std::shared_ptr<Tesk::PlatformOutput> prepare(const std::string& display,
                                                  std::optional<Point> position,
                                                  std::string& error) override;
    VkInstance instance() const override { return instance_; }
    // The instance's first GPU, for every output.
    VkPhysicalDevice physicalDevice(const Tesk::PlatformOutput& output) const override;
    std::vector<Tesk::OutputMetadata> discover(std::string& error) override;
    void setDisplaysChanged(std::function<void()> callback) override;
    // Runs `duringPump`, as the backend runs output callbacks.
    void pump() override;
    bool wait(int wakeFd, std::optional<double> timeoutSeconds) override;
    void drawCursor(const std::shared_ptr<Tesk::PlatformOutput>& output,
                    Vorel::VulkanRenderer& renderer) override;
    void ensureFocus() override;
    // Its own ready outputs that take the keyboard.
    bool focus(const std::shared_ptr<Tesk::PlatformOutput>& output) override;
    // Any of its own outputs, anywhere.
    bool position(const std::shared_ptr<Tesk::PlatformOutput>& output, Point origin) override;
    std::vector<Tesk::RawInputDevice> devices() const override { return inputDevices; }
    // Pointer and touch devices, to the id of a display it offers.
    bool mapDevice(const std::string& deviceId, const std::string& displayId) override;
    bool terminationRequested() const override { return false; }

    // Ends the reservation of a display (its output went away).
    void release(const std::string& name);
    // Runs the displays-changed callback the session holds.
    void reportDisplaysChanged() const;
    // The display's connector vanishes: its output is suspended when the
    // window lets it, then the displays are reported changed. False when
    // the window refused to stop presenting.
    bool unplug(const std::string& name);
    // The connector is back: the output is active again at its size.
    void replug(const std::string& name);
    // Moves keyboard focus to `target` (null: nowhere) as the backend does:
    // the old holder hears false, the new one true.
    void moveFocus(const std::shared_ptr<FakeRawOutput>& target);
    std::shared_ptr<FakeRawOutput> focused() const { return focus_.lock(); }
    // The first live output that may take the keyboard, or null.
    std::shared_ptr<FakeRawOutput> keyboardTarget() const;
    std::shared_ptr<FakeRawOutput> output(const std::string& name) const;

    std::string ttyPath;
    int pumps = 0;
    int cursorDraws = 0;
    int displaysChangedSetters = 0;
    int ensureFocusCalls = 0;
    std::vector<std::optional<Point>> preparedPositions;
    std::function<void()> duringPump;
    std::vector<Tesk::RawInputDevice> inputDevices;

private:
    // The live output behind the compositor's pointer, or null.
    std::shared_ptr<FakeRawOutput> own(const std::shared_ptr<Tesk::PlatformOutput>& output) const;

    std::vector<FakeDisplay> displays_;
    std::set<std::string> reserved_;
    std::vector<std::weak_ptr<FakeRawOutput>> outputs_;
    std::weak_ptr<FakeRawOutput> focus_;
    std::function<void()> displaysChanged_;
    VkInstance instance_ = VK_NULL_HANDLE;
};

} // namespace TeskTest
