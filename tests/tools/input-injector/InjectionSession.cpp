/*
 * Builds a ready test setup in a fixed order: the compositor exports its environment before the
 * window and the injector are created, and construction ends only once the window can receive
 * input.
 */
#include "InjectionSession.h"

#include <stdexcept>

namespace TeskTest {

namespace {

constexpr uint32_t windowColour = 0xFF3366CC;

// The injector speaks the virtual-input protocols, which sway offers.
CompositorOptions onSway(CompositorOptions options) {
    options.kind = CompositorKind::Sway;
    return options;
}

} // namespace

InjectionSession::InjectionSession(const CompositorOptions& compositorOptions,
                                   const InjectorOptions& injectorOptions)
    : compositor_(std::make_unique<HeadlessCompositor>(onSway(compositorOptions))) {
    compositor_->exportEnvironment();
    window_ = std::make_unique<TestToplevel>("tesk-input-test");
    recorder_ = std::make_unique<InputRecorder>(*window_);
    window_->fillWithShm(windowColour);
    injector_ = std::make_unique<InputInjector>(injectorOptions);
    const bool ready = recorder_->waitFor([&] {
        const InputRecorder& recorder = *recorder_;
        // Text input is demanded only when the injector has an input method; otherwise the wait
        // could run out for nothing.
        return recorder.pointer().available() && recorder.keyboard().focused() &&
               (recorder.text().enabled() || !injectorOptions.inputMethod);
    });
    if (!ready)
        throw std::runtime_error("the window never got the pointer, keyboard focus and text input");
}

void InjectionSession::settle() {
    // The injector goes first: its requests must have been handled before the window's roundtrip
    // can collect the events they caused.
    injector_->sync();
    window_->roundtrip();
}

} // namespace TeskTest
