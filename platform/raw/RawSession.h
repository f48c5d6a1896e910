#pragma once

#include "compositor/RawDisplaySession.h"

#include <memory>
#include <string>

namespace Tesk {

class RawSessionAccess;

// The session of the raw display back end: while raw windows exist it owns
// a Linux VT (its modes, signal-driven switching), SIGINT and SIGTERM, the
// DRM master of the cards carrying its outputs (of any GPU) and the
// direct-display Vulkan instance. Main thread only, except terminationRequested. Outputs hold it
// alive; its destructor gives everything back.
class RawSession : public RawDisplaySession, public std::enable_shared_from_this<RawSession> {
public:
    class Impl;

    // Opens nothing; an empty path means the VT that is active.
    explicit RawSession(std::string ttyPath = {});
    ~RawSession() override;
    RawSession(const RawSession&) = delete;
    RawSession& operator=(const RawSession&) = delete;

    std::shared_ptr<PlatformOutput> prepare(const std::string& display,
                                            std::optional<Point> position,
                                            std::string& error) override;
    VkInstance instance() const override;
    VkPhysicalDevice physicalDevice(const PlatformOutput& output) const override;
    std::vector<OutputMetadata> discover(std::string& error) override;
    void setDisplaysChanged(std::function<void()> callback) override;
    void pump() override;
    bool wait(int wakeFd, std::optional<double> timeoutSeconds) override;
    void drawCursor(const std::shared_ptr<PlatformOutput>& output,
                    Vorel::VulkanRenderer& renderer) override;
    void ensureFocus() override;
    bool focus(const std::shared_ptr<PlatformOutput>& output) override;
    bool position(const std::shared_ptr<PlatformOutput>& output, Point origin) override;
    std::vector<RawInputDevice> devices() const override;
    bool mapDevice(const std::string& deviceId, const std::string& displayId) override;
    bool terminationRequested() const override;

    // Whether the session holds its VT.
    bool active() const;

private:
    friend class RawSessionAccess;

    std::unique_ptr<Impl> impl;
};

} // namespace Tesk
