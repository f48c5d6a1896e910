#pragma once

#include "scripting/Scripting.h"

#include <functional>
#include <string>

namespace TeskBench {

class BenchHarness;

// "Tesk/Compositor" (the global C), the event module's `on` and whatever
// further modules a benchmark registers, in a script runtime over the
// harness's compositor. The calling thread is the runtime's main and script
// thread at once and runs every queue by hand, as the harness runs the
// window loop, so a figure holds the module's own work without the waits of
// two threads.
class ScriptRig {
public:
    // Registers further modules and makes them globals.
    using Modules = std::function<void(Vorel::Scripting&)>;

    explicit ScriptRig(BenchHarness& harness, const Modules& moreModules = {});
    ~ScriptRig();
    ScriptRig(const ScriptRig&) = delete;
    ScriptRig& operator=(const ScriptRig&) = delete;

    // Evaluates global script code; its completion value as text. A script
    // exception is thrown as std::runtime_error with its text.
    std::string eval(const std::string& code);
    // Runs the expression's promise to its end with the window loop: its
    // value as text, or "rejected: " and the reason; "pending" after 30 s.
    std::string settle(const std::string& expression);
    // Runs the window loop and every queue, without waiting, until done()
    // holds; false after 30 s.
    bool runUntil(const std::function<bool()>& done);

private:
    // Runs the main-side queues, the promise completions and reactions and
    // the script-thread tasks once.
    void pump();

    BenchHarness& harness_;
    Vorel::Scripting runtime_;
};

} // namespace TeskBench
