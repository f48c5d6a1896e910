#pragma once

#include "app/InputSample.h"
#include "platform/raw/Connector.h"
#include "platform/raw/RawCursorCache.h"
#include "platform/raw/RawCard.h"
#include "platform/raw/RawInputStack.h"
#include "platform/raw/RawKeyRouter.h"
#include "platform/raw/RawSession.h"
#include "platform/raw/RawVtSignals.h"

#include <linux/vt.h>
#include <vulkan/vulkan_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tesk {

// The private state of a raw session and the work behind its operations.
class RawSession::Impl {
public:
    class Output;

    // One input device libinput announced.
    struct Device {
        std::string id;
        std::string name;
        // RawInputDevice's bits.
        std::uint32_t capabilities = 0;
        libinput_device* device = nullptr;
        std::set<std::uint32_t> pressedKeys;
        std::set<std::uint32_t> pressedButtons;
        // Gets the device's pointer events while one of its buttons is held.
        std::weak_ptr<Output> pointerCapture;
    };
    // A touch contact: the device id and libinput's seat slot.
    using ContactKey = std::pair<std::string, std::int32_t>;

    explicit Impl(std::string ttyPath);
    // Gives back the VT, its modes, the signals and DRM master.
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Takes the VT in VT_PROCESS mode, owning the signals; false with the
    // reason. Whatever it did before failing is undone at teardown.
    bool setupVt(std::string& error);
    // One pass: quit, release and acquire requests, the master retry, the
    // outputs' refused suspensions.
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
    // Gives back the output's plane, and the acquisitions of its card that
    // no output still presenting or stopping needs.
    void giveBackDisplay(Output& output);
    // The card the session serves at `path`, or null.
    RawCard* card(const std::string& path) const;
    void forgetExpiredOutputs();

    // Builds the input stack once; false with the reason.
    bool setupInput(std::string& error);
    // libinput's restricted open and close: close-on-exec, errors negated.
    static int openInput(const char* path, int flags, void* userData);
    static void closeInput(int descriptor, void* userData);
    std::vector<RawInputDevice> devices() const;
    bool mapDevice(const std::string& deviceId, const std::string& outputId);
    // The output that the device's absolute motion and touches go to.
    std::shared_ptr<Output> mapped(const Device& device) const;
    // Ends every pointer and touch sequence of the devices named `id`.
    void cancelDevice(const std::string& id, const char* reason);
    // Handles one libinput event; the caller destroys it.
    void inputEvent(libinput_event* event);
    // A key of a device went down or up (libinput's time, milliseconds).
    void key(Device& device, std::uint32_t code, bool pressed, std::uint32_t timeMs);
    // Delivers a pointer or touch sample to a ready output that takes them.
    void sample(const std::shared_ptr<Output>& output, Vorel::InputSample sample);
    // Ends the output's pointer and touch sequences for `reason`.
    void cancel(Output& output, const char* reason);
    // Every software cursor is drawn again with the next frame.
    void dirtyCursors();
    // Shows the output's cursor in the renderer's next frames when the
    // pointer is on it, else none.
    void drawCursor(const std::shared_ptr<PlatformOutput>& output, Vorel::VulkanRenderer& renderer);
    // Moves keyboard focus (null: nowhere); an output that is not ready or
    // takes no keyboard does not get it.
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
    // The cards of the reserved outputs, in the order they were first
    // reserved on; each keeps its descriptor and its acquisition.
    std::vector<std::unique_ptr<RawCard>> cards;
    std::vector<Connector> connectors;
    std::vector<std::weak_ptr<Output>> outputs;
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
    RawInputStack input;
    // Holds the keyboard focus.
    RawKeyRouter keys{input.keyboard(), [this](int vt) { switchVt(vt); }};
    std::map<libinput_device*, Device> deviceTable;
    // Device id to output id; outlives the devices it names.
    std::map<std::string, std::string> outputMapping;
    std::map<ContactKey, std::weak_ptr<Output>> contacts;
    std::map<ContactKey, Point> contactPositions;
    // The session's one pointer, in layout coordinates.
    Point pointerPosition;
    bool cursorVisible = false;
    RawCursorCache cursors;

private:
    // A Control+Alt+F-key chord asks the kernel for that VT.
    void switchVt(int vt);
    // The VT is given away: held keys are released and forgotten.
    void releaseKeys();
    void deviceAdded(libinput_device* handle);
    void deviceRemoved(Device& device);
    // Cancel samples of a device id, for mouse and touch, to every output.
    void sendDeviceCancel(const std::string& id, const char* reason);
    void eraseContacts(const std::string& deviceId);
    void pointerEvent(Device& device, libinput_event* event);
    // Moves the pointer for motion; every pointer event then keeps it in
    // the layout and shows the cursor. False when the event is dropped.
    bool movePointer(const Device& device, libinput_event_type type,
                     libinput_event_pointer* pointer);
    // The first ready output under the pointer, or null.
    std::shared_ptr<Output> pointerTarget() const;
    void pointerMoved(const std::shared_ptr<Output>& target, Vorel::InputSample move);
    void buttonEvent(Device& device, const std::shared_ptr<Output>& target, std::uint32_t code,
                     bool pressed, Vorel::InputSample button);
    void touchEvent(Device& device, libinput_event* event);
    // A touch frame or cancel, handed to every output unfiltered.
    void touchToEveryOutput(const Device& device, libinput_event_touch* touch, bool canceled);
    void pumpHotplug();
    void pumpInput();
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
    // Opens the connector's card unless the session serves it already;
    // the first card takes the VT and input. False with the reason.
    bool bindCard(const Connector& connector, std::string& error);
    // The output's display is driven (acquired by this call or before);
    // false, with the reason on standard error, when it cannot be.
    bool acquireDisplay(Output& output);
    // Why the output's display cannot be driven now; empty once it is.
    std::string acquireCard(Output& output);
    // Writes a new cause on standard error and keeps it; an empty one
    // clears it.
    void reportAcquisition(Output& output, const std::string& failure);
    // The card's acquisition does not drive the output's display, which
    // lost its surface before showing a frame under it: reported, given
    // back and suspended by the next pump, not tried again under the card.
    void notDrivenUnderCard(Output& output, const std::string& refusal);
    // Suspends every output; false when one refused.
    bool suspendAll();
    void retryDeferredSuspensions();
    // Brings the outputs in line with a new scan.
    void reconcileOutputs();
    void reconcile(Output& output);
};

} // namespace Tesk
