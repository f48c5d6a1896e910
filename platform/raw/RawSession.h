#pragma once

#include "compositor/RawDisplaySession.h"

#include <atomic>
#include <functional>
#include <string>

namespace Tesk {

// The session of the raw display back end: it owns the terminal and catches
// SIGINT and SIGTERM while raw windows exist. This build drives no DRM/KMS
// device yet: it finds no display and reserves none.
class RawSession : public RawDisplaySession {
public:
    // Opens nothing; an empty path means no terminal.
    explicit RawSession(std::string ttyPath = {});

    std::shared_ptr<PlatformOutput> prepare(const std::string& display,
                                            std::optional<Point> position,
                                            std::string& error) override;
    VkInstance instance() const override;
    VkPhysicalDevice physicalDevice() const override;
    std::vector<OutputMetadata> discover(std::string& error) override;
    void setDisplaysChanged(std::function<void()> callback) override;
    void pump() override;
    // Only the wake descriptor or the timeout end the wait.
    bool wait(int wakeFd, std::optional<double> timeoutSeconds) override;
    void drawCursor(const std::shared_ptr<PlatformOutput>& output,
                    Vorel::VulkanRenderer& renderer) override;
    // Without outputs there is nothing to focus, move or bind to.
    void ensureFocus() override;
    bool focus(const std::shared_ptr<PlatformOutput>& output) override;
    bool position(const std::shared_ptr<PlatformOutput>& output, Point origin) override;
    std::vector<RawInputDevice> devices() const override;
    bool mapDevice(const std::string& deviceId, const std::string& displayId) override;
    bool terminationRequested() const override;

    const std::string& terminal() const { return ttyPath; }
    // Records a quit request caught by the session's signal handling.
    void noteTerminationRequest();

private:
    std::string ttyPath;
    std::function<void()> displaysChanged;
    std::atomic<bool> termination{false};
};

} // namespace Tesk
