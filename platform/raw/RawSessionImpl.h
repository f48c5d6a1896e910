#pragma once

#include "platform/raw/Connector.h"
#include "platform/raw/RawSession.h"
#include "platform/raw/RawVtSignals.h"

#include <linux/vt.h>
#include <vulkan/vulkan_core.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tesk {

// The private state of a raw session and the work behind its operations.
class RawSession::Impl {
public:
    explicit Impl(std::string ttyPath);
    // Gives back the VT, its modes, the signals and DRM master.
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Takes the VT in VT_PROCESS mode, owning the signals; false with the
    // reason. Whatever it did before failing is undone at teardown.
    bool setupVt(std::string& error);
    // One pass: quit, release and acquire requests, the master retry.
    void pump();
    bool wait(int wakeFd, std::optional<double> timeoutSeconds);

    bool setupInstance(std::string& error);
    // Replaces the connector list; false with the reason.
    bool scan(std::string& error);
    std::vector<OutputMetadata> discover(std::string& error);
    // A re-scan after hot-plug or the VT coming back; never throws.
    void refresh();

    // Traces the VT's current and saved modes under `label`.
    void traceVt(const char* label) const;
    // A request's result: failures on standard error, the rest traced.
    void traceResult(const char* label, int result) const;

    std::string ttyPath;
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice gpu = VK_NULL_HANDLE;
    std::string cardPath;
    std::vector<Connector> connectors;
    int drmFd = -1;
    int ttyFd = -1;
    int pipeRead = -1;
    int pipeWrite = -1;
    bool vtActive = false;
    bool vtSetUp = false;
    std::atomic<bool> terminationRequested{false};
    bool masterRetryPending = false;
    double nextMasterRetry = 0.0;
    bool keyboardModeSaved = false;
    bool displayModeSaved = false;
    bool vtModeSaved = false;
    int savedKeyboardMode = 1;
    int savedDisplayMode = 0;
    vt_mode savedVtMode{};
    RawVtSignals::SavedActions savedActions{};
    std::function<void()> displaysChanged;
    PFN_vkGetDrmDisplayEXT getDrmDisplay = nullptr;
    PFN_vkAcquireDrmDisplayEXT acquireDrmDisplay = nullptr;
    PFN_vkReleaseDisplayEXT releaseDisplay = nullptr;

private:
    bool openActiveVt(std::string& error);
    bool openTty(std::string& error);
    bool saveVtState(std::string& error);
    bool onActiveVt() const;
    bool createPipe(std::string& error);
    bool takeVtControl(std::string& error);
    void drainPipe();
    // Gives up DRM master and lets the kernel switch away.
    void releaseVt();
    void acknowledgeAcquire();
    void retryMaster();
    void restoreVt();
};

} // namespace Tesk
