#pragma once

#include "platform/raw/Connector.h"
#include "platform/raw/RawSession.h"
#include "platform/raw/RawVtSignals.h"

#include <linux/vt.h>
#include <vulkan/vulkan_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tesk {

// The private state of a raw session and the work behind its operations.
class RawSession::Impl {
public:
    class Output;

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

    // Reserves a connector for a window; `owner` is the session, which the
    // output keeps alive. Null with the reason; a failure leaves no output.
    std::shared_ptr<PlatformOutput> prepare(RawSession& owner, const std::string& selector,
                                            std::optional<Point> position, std::string& error);
    // Moves an output of this session; false, changing nothing, when refused.
    bool position(const std::shared_ptr<PlatformOutput>& output, Point origin);
    // Stops the output presenting; false when its window refused, which
    // leaves the suspension pending for a retry.
    bool suspend(Output& output);
    // A display-plane surface on the first free plane that fits, or null.
    VkSurfaceKHR surface(Output& output, VkInstance instance);
    // The outputs that still exist, in reservation order.
    std::vector<std::shared_ptr<Output>> live() const;
    // Gives back the output's display, if it holds it, and its plane.
    void giveBackDisplay(Output& output);
    void forgetExpiredOutputs();

    // Input set-up; raw input is not read yet, so it only succeeds.
    bool setupInput(std::string& error);
    // Ends the output's pointer and touch sequences for `reason`.
    void cancel(Output& output, const char* reason);
    // Every software cursor is drawn again with the next frame.
    void dirtyCursors();
    // Moves keyboard focus (null: nowhere).
    void focus(const std::shared_ptr<Output>& output);
    // The first ready output that takes the keyboard, or null.
    std::shared_ptr<Output> keyboardTarget() const;
    // The compositor's request: only a ready output of this session that
    // takes the keyboard gets it.
    bool focusRequest(const std::shared_ptr<PlatformOutput>& output);
    bool holdsFocus(const Output& output) const;

    // Traces the VT's current and saved modes under `label`.
    void traceVt(const char* label) const;
    // A request's result: failures on standard error, the rest traced.
    void traceResult(const char* label, int result) const;

    std::string ttyPath;
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice gpu = VK_NULL_HANDLE;
    std::string cardPath;
    std::vector<Connector> connectors;
    std::vector<std::weak_ptr<Output>> outputs;
    std::weak_ptr<Output> keyboardFocus;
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
    // Suspends every output, gives up DRM master and lets the kernel switch
    // away; false when an output refused and the switch was refused with it.
    bool releaseVt();
    void acknowledgeAcquire();
    void retryMaster();
    void restoreVt();
    // Binds the session to the GPU and card of its first reservation and
    // takes the VT; false with the reason.
    bool bindFirstGpu(const Connector& connector, std::string& error);
    bool acquireDisplay(Output& output);
    // Suspends every output; false when one refused.
    bool suspendAll();
    void retryDeferredSuspensions();
    // Brings the outputs in line with a new scan.
    void reconcileOutputs();
    void reconcile(Output& output);
};

} // namespace Tesk
