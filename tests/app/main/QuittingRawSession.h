#pragma once

#include "compositor/RawDisplaySession.h"

#include <atomic>

namespace TeskTest {

// A raw session with nothing to show that a test can make ask to quit, as
// a caught SIGINT makes the real one.
class QuittingRawSession : public Tesk::RawDisplaySession {
public:
    std::shared_ptr<Tesk::PlatformOutput> prepare(const std::string&, std::optional<Point>,
                                                  std::string&) override {
        return nullptr;
    }
    VkInstance instance() const override { return VK_NULL_HANDLE; }
    VkPhysicalDevice physicalDevice(const Tesk::PlatformOutput&) const override {
        return VK_NULL_HANDLE;
    }
    std::vector<Tesk::OutputMetadata> discover(std::string&) override { return {}; }
    void setDisplaysChanged(std::function<void()>) override {}
    void pump() override {}
    // Returns at once whatever the time limit, so a caller looping on it never sleeps here.
    bool wait(int, std::optional<double>) override { return false; }
    void drawCursor(const std::shared_ptr<Tesk::PlatformOutput>&, Vorel::VulkanRenderer&) override {}
    void ensureFocus() override {}
    bool focus(const std::shared_ptr<Tesk::PlatformOutput>&) override { return false; }
    bool position(const std::shared_ptr<Tesk::PlatformOutput>&, Point) override { return false; }
    std::vector<Tesk::RawInputDevice> devices() const override { return {}; }
    bool mapDevice(const std::string&, const std::string&) override { return false; }
    bool terminationRequested() const override { return quit; }

    // Atomic, so a test may set it from another thread while the loop reads it through
    // terminationRequested.
    std::atomic<bool> quit{false};
};

} // namespace TeskTest
