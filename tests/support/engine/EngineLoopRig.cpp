/*
 * Feeds the console from a pipe instead of real input and passes one time value through the three
 * loop hooks in order.
 */
#include "tests/support/engine/EngineLoopRig.h"

#include "native/NativeModuleHost.h"

#include <unistd.h>

namespace TeskTest {

EngineLoopRig::EngineLoopRig(Tesk::Compositor& compositor, Vorel::UiRegistry& registry) {
    runtime_.setNativeModulesFactory(Vorel::NativeModuleHost::factory());
    if (pipe(consoleInput_) != 0) {
        consoleInput_[0] = consoleInput_[1] = -1;
    }
    console_.emplace([] {}, [] {}, consoleInput_[0]);
    hooks_.emplace(loop_, Tesk::EngineHooks::Targets{runtime_, engine_, compositor, registry,
                                                     *console_, wake_, [] {},
                                                     [](Vorel::Scripting&) { return true; }});
}

// The hooks refer to the console, and the console was given the pipe's read end, so they go in
// that order and the descriptors close last.
EngineLoopRig::~EngineLoopRig() {
    hooks_.reset();
    console_.reset();
    close(consoleInput_[0]);
    close(consoleInput_[1]);
}

void EngineLoopRig::pass(double time) {
    hooks_->tick(time);
    hooks_->render(time, 0.0);
    hooks_->postRender(time, 0.0);
}

} // namespace TeskTest
