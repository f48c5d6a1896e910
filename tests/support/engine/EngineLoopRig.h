#pragma once

#include "app/Console.h"
#include "app/Engine.h"
#include "app/main/EngineHooks.h"
#include "app/main/LoopState.h"
#include "app/main/MainLoopWake.h"
#include "scripting/Scripting.h"

#include <optional>

namespace Tesk {
class Compositor;
}
namespace Vorel {
struct UiRegistry;
}

namespace TeskTest {

// The main program's own loop steps (tick, render, post-render) over a
// compositor and UI registry the caller owns, with a script runtime, engine
// and console of their own that run no script.
class EngineLoopRig {
public:
    EngineLoopRig(Tesk::Compositor& compositor, Vorel::UiRegistry& registry);
    ~EngineLoopRig();
    EngineLoopRig(const EngineLoopRig&) = delete;
    EngineLoopRig& operator=(const EngineLoopRig&) = delete;

    // One pass of the main loop at engine time `time` (seconds).
    void pass(double time);
    // What the loop runs by, such as whether a frame is asked for.
    Tesk::LoopState& loop() { return loop_; }

private:
    Vorel::Scripting runtime_;
    Vorel::Engine engine_;
    int consoleInput_[2] = {-1, -1};
    std::optional<Console> console_;
    Tesk::MainLoopWake wake_;
    Tesk::LoopState loop_;
    std::optional<Tesk::EngineHooks> hooks_;
};

} // namespace TeskTest
