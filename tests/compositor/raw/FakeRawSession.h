#pragma once

#include "compositor/RawDisplaySession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace TeskTest {

// One display a fake raw session offers.
struct FakeDisplay {
    Tesk::OutputMetadata metadata;
    // Its output makes no Vulkan surface.
    bool surfaceFails = false;
};

// A raw session without DRM: its outputs are toplevels on the test
// compositor, drawn by lavapipe through the Vulkan instance the session
// owns, and it counts what the compositor asks of it.
class FakeRawSession : public Tesk::RawDisplaySession,
                       public std::enable_shared_from_this<FakeRawSession> {
public:
    FakeRawSession(std::string ttyPath, std::vector<FakeDisplay> displays);
    ~FakeRawSession() override;

    std::shared_ptr<Tesk::PlatformOutput> prepare(const std::string& display,
                                                  std::optional<Point> position,
                                                  std::string& error) override;
    VkInstance instance() const override { return instance_; }
    VkPhysicalDevice physicalDevice() const override;
    std::vector<Tesk::OutputMetadata> discover(std::string& error) override;
    void setDisplaysChanged(std::function<void()> callback) override;
    void pump() override { ++pumps; }
    bool wait(int wakeFd, std::optional<double> timeoutSeconds) override;
    void drawCursor(const std::shared_ptr<Tesk::PlatformOutput>& output,
                    Vorel::VulkanRenderer& renderer) override;
    bool terminationRequested() const override { return false; }

    // Ends the reservation of a display (its output went away).
    void release(const std::string& name);
    // Runs the displays-changed callback the session holds.
    void reportDisplaysChanged() const;

    std::string ttyPath;
    int pumps = 0;
    int cursorDraws = 0;
    int displaysChangedSetters = 0;
    std::vector<std::optional<Point>> preparedPositions;

private:
    std::vector<FakeDisplay> displays_;
    std::set<std::string> reserved_;
    std::function<void()> displaysChanged_;
    VkInstance instance_ = VK_NULL_HANDLE;
};

} // namespace TeskTest
