#pragma once

#include "compositor/PlatformOutput.h"
#include "platform/raw/PresentationSchedule.h"
#include "platform/raw/RawKeyTarget.h"
#include "platform/raw/RawSessionImpl.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Tesk {

// One DRM connector reserved for one raw window: the window presents
// through a display-plane surface on it, at most once per period of its
// mode. The compositor owns it; it keeps its session alive. Main thread only.
class RawSession::Impl::Output final : public PlatformOutput, public RawKeyTarget {
public:
    Output(Impl& state, std::shared_ptr<RawSession> session, const Connector& connector,
           std::int32_t x, std::int32_t y);
    // Gives back the display and its plane; may end the session.
    ~Output() override;

    OutputBackend backend() const override { return OutputBackend::Raw; }
    OutputMetadata metadata() const override { return metadata_; }
    VkSurfaceKHR createSurface(VkInstance instance) override;
    // Attached, available, active, not suspending, and the session holds
    // the VT.
    bool ready() const override;
    // Ready, and its keyboard interactivity lets it take the focus.
    bool takesKeyboard() const { return ready() && keyboardInteractivity_ != 0; }
    void presented(double nowMs) override;
    // The window is going: input sequences end, keyboard focus moves on.
    void beforeDestroy() override;
    bool presentationDue(double nowMs) const override;
    void setCallbacks(OutputCallbacks bundle) override;
    // Turning pointer events off ends the output's pointer and touch
    // sequences.
    void setPointerEvents(bool enabled) override;
    void setKeyboardInteractivity(std::uint32_t mode) override;
    // One of the software cursor's names; false for any other.
    bool setCursor(const std::string& name) override;
    // Kept for the window; raw mode has no input method to hand it to.
    bool setTextInput(TextInputState state, bool newFocus) override;

    // When a refused suspension is tried again; none without one.
    std::optional<double> suspensionRetry() const {
        return suspensionPending_ ? std::optional<double>(suspensionRetryMs_) : std::nullopt;
    }
    VkPhysicalDevice gpu() const { return gpu_; }
    // The window's bundle, for the session's events.
    const OutputCallbacks& bundle() const override { return callbacks; }

private:
    friend class RawSession::Impl;

    // The connector's description and display, at the output's own origin.
    void takeConnector(const Connector& connector);

    Impl& state_;
    std::shared_ptr<RawSession> session_;
    OutputMetadata metadata_;
    std::string cardPath_;
    std::uint32_t connectorId_ = 0;
    VkPhysicalDevice gpu_ = VK_NULL_HANDLE;
    VkDisplayKHR display_ = VK_NULL_HANDLE;
    VkDisplayModeKHR mode_ = VK_NULL_HANDLE;
    bool internal_ = false;
    std::int32_t planeIndex_ = -1;
    std::uint32_t planeStackIndex_ = 0;
    bool available_ = true;
    bool active_ = true;
    bool pointerEvents_ = true;
    bool suspensionPending_ = false;
    bool attached_ = false;
    std::uint32_t keyboardInteractivity_ = 1;
    std::string cursorName_ = "default";
    TextInputState textInput_;
    PresentationSchedule schedule_;
    double suspensionRetryMs_ = 0.0;
    // Why the display could not be driven, as last reported; empty while
    // it is driven.
    std::string acquireFailure_;
    // A surface was made under the card's acquisition and no frame has been
    // shown since.
    bool sharedSurfaceUnshown_ = false;
    // The card's acquisition did not drive the display: it needs its own.
    bool needsOwnAcquisition_ = false;
};

} // namespace Tesk
