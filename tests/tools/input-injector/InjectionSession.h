#pragma once

#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/InputRecorder.h"
#include "tests/support/wayland/TestToplevel.h"
#include "tools/input-injector/InputInjector.h"

#include <memory>

namespace TeskTest {

// A headless compositor with one mapped window filling its first output, a
// recorder on that window and an injector, ready for input: the window has
// the pointer and the keyboard, and its text input is enabled when the
// injector brings an input method.
class InjectionSession {
public:
    explicit InjectionSession(const CompositorOptions& compositorOptions = {},
                              const InjectorOptions& injectorOptions = {});

    HeadlessCompositor& compositor() { return *compositor_; }
    TestToplevel& window() { return *window_; }
    InputRecorder& recorder() { return *recorder_; }
    InputInjector& injector() { return *injector_; }

    // Returns once every event the injector has caused so far has been
    // dispatched to the recorder, for checks that something did not happen.
    void settle();

private:
    std::unique_ptr<HeadlessCompositor> compositor_;
    std::unique_ptr<TestToplevel> window_;
    std::unique_ptr<InputRecorder> recorder_;
    std::unique_ptr<InputInjector> injector_;
};

} // namespace TeskTest
