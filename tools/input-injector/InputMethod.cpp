/*
 * Acts as the input method of the seat: events tell whether a text input is active, and edits are
 * sent to it. Activate and deactivate are only noted as pending until a done event applies them
 * and raises the count that commitState() sends. Each edit waits until active, sends its change
 * and then commits it. The flags change only while the connection dispatches events, so they are
 * as recent as the last dispatch.
 */
#include "tools/input-injector/InputMethod.h"

#include "input-method-unstable-v2-client-protocol.h"
#include "tools/input-injector/InjectorConnection.h"

#include <stdexcept>

namespace TeskTest {

InputMethod::InputMethod(InjectorConnection& connection,
                         std::chrono::milliseconds activationTimeout)
    : connection_(connection)
    , activationTimeout_(activationTimeout)
    , method_(zwp_input_method_manager_v2_get_input_method(connection.inputMethodManager(),
                                                           connection.seat())) {
    static const zwp_input_method_v2_listener listener = {
        .activate = &InputMethod::onActivate,
        .deactivate = &InputMethod::onDeactivate,
        .surrounding_text = &InputMethod::onSurroundingText,
        .text_change_cause = &InputMethod::onTextChangeCause,
        .content_type = &InputMethod::onContentType,
        .done = &InputMethod::onDone,
        .unavailable = &InputMethod::onUnavailable,
    };
    zwp_input_method_v2_add_listener(method_, &listener, this);
}

InputMethod::~InputMethod() {
    zwp_input_method_v2_destroy(method_);
}

void InputMethod::onActivate(void* data, zwp_input_method_v2*) {
    static_cast<InputMethod*>(data)->pendingActive_ = true;
}

void InputMethod::onDeactivate(void* data, zwp_input_method_v2*) {
    static_cast<InputMethod*>(data)->pendingActive_ = false;
}

void InputMethod::onSurroundingText(void*, zwp_input_method_v2*, const char*, uint32_t, uint32_t) {}

void InputMethod::onTextChangeCause(void*, zwp_input_method_v2*, uint32_t) {}

void InputMethod::onContentType(void*, zwp_input_method_v2*, uint32_t, uint32_t) {}

void InputMethod::onDone(void* data, zwp_input_method_v2*) {
    auto* self = static_cast<InputMethod*>(data);
    // The last event before done decides: activate followed by deactivate leaves active_ false.
    self->active_ = self->pendingActive_;
    // Counts each done, even one that leaves active_ as it was; skipping any would put the serial
    // out of step with the compositor.
    ++self->doneCount_;
}

void InputMethod::onUnavailable(void* data, zwp_input_method_v2*) {
    // Nothing sets this back, so each later edit on this object throws.
    static_cast<InputMethod*>(data)->unavailable_ = true;
}

void InputMethod::preedit(const std::string& text, int32_t cursorBegin, int32_t cursorEnd) {
    waitUntilActive();
    // Takes effect only with the commit below. The string ends at its first null byte, so text
    // after an embedded one is not sent.
    zwp_input_method_v2_set_preedit_string(method_, text.c_str(), cursorBegin, cursorEnd);
    commitState();
}

void InputMethod::commit(const std::string& text) {
    waitUntilActive();
    zwp_input_method_v2_commit_string(method_, text.c_str());
    commitState();
}

void InputMethod::deleteSurrounding(uint32_t beforeLength, uint32_t afterLength) {
    waitUntilActive();
    zwp_input_method_v2_delete_surrounding_text(method_, beforeLength, afterLength);
    commitState();
}

void InputMethod::waitUntilActive() {
    // Unavailable also ends the wait, so a seat that is already taken fails early instead of after
    // the full timeout. The result can be ignored because the flags checked next tell the outcomes
    // apart.
    connection_.dispatchUntil([this] { return active_ || unavailable_; }, activationTimeout_);
    if (unavailable_)
        throw std::runtime_error("the seat already has an input method");
    if (!active_)
        throw std::runtime_error("no text input became active for the input method");
}

void InputMethod::commitState() {
    // After three done events the serial is 3.
    zwp_input_method_v2_commit(method_, doneCount_);
}

} // namespace TeskTest
