/*
 * Holds one output's connector data, window callbacks and input settings, and tells the session
 * when a change affects focus, input sequences or the cursor. An output starts from the
 * connector's description at the layout origin it is given, and can become ready once a bundle
 * with a redraw callback is set. Readiness gates both presentation and keyboard focus, so the
 * flags behind it have to change before a new focus target is looked up.
 */
#include "platform/raw/RawOutput.h"

#include "platform/raw/RawCursorShape.h"
#include "app/TextInputStateCheck.h"

#include <utility>

namespace Tesk {

RawSession::Impl::Output::Output(Impl& state, std::shared_ptr<RawSession> session,
                                 const Connector& connector, std::int32_t x, std::int32_t y)
    : state_(state)
    , session_(std::move(session)) {
    // takeConnector() keeps whatever origin metadata_ already holds, so the real one is set after
    // it.
    takeConnector(connector);
    metadata_.x = x;
    metadata_.y = y;
}

RawSession::Impl::Output::~Output() {
    // session_ is a member and is released after this body, so state_ can still be used throughout
    // it.
    state_.giveBackDisplay(*this);
    state_.forgetExpiredOutputs();
    if (!state_.keys.focused()) {
        state_.focus(state_.keyboardTarget());
    }
}

void RawSession::Impl::Output::takeConnector(const Connector& connector) {
    const std::int32_t x = metadata_.x;
    const std::int32_t y = metadata_.y;
    metadata_ = connector.metadata;
    metadata_.x = x;
    metadata_.y = y;
    cardPath_ = connector.cardPath;
    connectorId_ = connector.connectorId;
    gpu_ = connector.gpu;
    display_ = connector.display;
    mode_ = connector.mode;
    internal_ = connector.internal;
}

VkSurfaceKHR RawSession::Impl::Output::createSurface(VkInstance instance) {
    return state_.surface(*this, instance);
}

bool RawSession::Impl::Output::ready() const {
    return attached_ && available_ && active_ && !suspensionPending_ && state_.vtActive;
}

void RawSession::Impl::Output::presented(double nowMs) {
    sharedSurfaceUnshown_ = false;
    schedule_.presented(nowMs, metadata_.refreshMilliHz);
}

void RawSession::Impl::Output::beforeDestroy() {
    state_.cancel(*this, "window-destroyed");
    // Cleared before the search, since keyboardTarget() asks ready() and could otherwise pick this
    // output again.
    available_ = false;
    if (state_.holdsFocus(*this)) {
        state_.focus(state_.keyboardTarget());
    }
}

bool RawSession::Impl::Output::presentationDue(double nowMs) const {
    return ready() && schedule_.due(nowMs);
}

void RawSession::Impl::Output::setCallbacks(OutputCallbacks bundle) {
    callbacks = std::move(bundle);
    // A bundle without redraw detaches the output, and ready() is then false.
    attached_ = static_cast<bool>(callbacks.redraw);
    if (attached_ && callbacks.outputState) {
        callbacks.outputState(true);
    }
}

void RawSession::Impl::Output::setPointerEvents(bool enabled) {
    pointerEvents_ = enabled;
    if (!enabled) {
        state_.cancel(*this, "pointer-disabled");
    }
}

void RawSession::Impl::Output::setKeyboardInteractivity(std::uint32_t mode) {
    keyboardInteractivity_ = mode;
    if (mode == 0 && state_.holdsFocus(*this)) {
        // Unlike beforeDestroy(), this drops the focus and does not look for another output.
        state_.focus(nullptr);
    }
}

bool RawSession::Impl::Output::setCursor(const std::string& name) {
    if (!RawCursorShape::accepts(name)) {
        return false;
    }
    cursorName_ = name;
    state_.cursors.forget(name);
    if (callbacks.redraw) {
        callbacks.redraw();
    }
    return true;
}

bool RawSession::Impl::Output::setTextInput(TextInputState state, bool newFocus) {
    // A refused state leaves both the previous text input and the compose state untouched.
    if (!prepareTextInputState(state)) {
        return false;
    }
    textInput_ = std::move(state);
    if (newFocus) {
        state_.keys.resetCompose();
    }
    return true;
}

} // namespace Tesk
