#include "app/SteadyClock.h"
#include "scripting/Scripting.h"

#include <chrono>
#include <limits>
#include <utility>

namespace Vorel {

namespace {

constexpr double noTimer = std::numeric_limits<double>::infinity();

// setTimeout and setInterval accept two arguments but report three as their
// minimum, the way a binding with a variadic rest parameter counts.
constexpr int timerMinimumArguments = 2;
constexpr unsigned long timerReportedArguments = 3;

void requireTimerArguments(JSContext* ctx, int argc) {
    if (argc < timerMinimumArguments) {
        JS_ThrowTypeError(ctx, "Expected at least %lu arguments but received %d",
                          timerReportedArguments, argc);
        throw qjs::exception(ctx);
    }
}

} // namespace

void Scripting::registerSetInterval() {
    const qjs::Value global = context().global();
    global.setProperty("setTimeout", timerFunction("setTimeout", false));
    global.setProperty("setInterval", timerFunction("setInterval", true));
    const auto clear = [this](int32_t id) { clearTimer(id); };
    global.setProperty("clearTimeout", qjs::newFunction(rawContext, "clearTimeout", clear));
    global.setProperty("clearInterval", qjs::newFunction(rawContext, "clearInterval", clear));
}

qjs::Value Scripting::timerFunction(const char* functionName, bool repeats) {
    return qjs::newRawFunction(
        rawContext, functionName, timerMinimumArguments,
        [this, repeats](JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
            requireTimerArguments(ctx, argc);
            qjs::Value callback = qjs::Value::borrow(ctx, argv[0]);
            const double delayMs = qjs::Convert<double>::fromJs(ctx, argv[1]);
            std::vector<qjs::Value> arguments;
            for (int index = timerMinimumArguments; index < argc; ++index) {
                arguments.push_back(qjs::Value::borrow(ctx, argv[index]));
            }
            const int32_t id =
                createTimer(std::move(callback), delayMs, repeats, std::move(arguments));
            return qjs::Convert<int32_t>::toJs(ctx, id);
        });
}

int32_t Scripting::createTimer(qjs::Value callback, double delayMs, bool repeats,
                               std::vector<qjs::Value> arguments) {
    const int32_t id = nextTimerId++;
    Timer timer{id, std::move(callback), repeats ? delayMs : -1.0, scriptTimeNowMs() + delayMs,
                std::move(arguments)};
    timerSchedule.add(id, timer.fireTime);
    timers.try_emplace(id, std::move(timer));
    refreshNextTimerFireMs();
    return id;
}

void Scripting::clearTimer(int32_t id) {
    if (const auto found = timers.find(id); found != timers.end()) {
        timerSchedule.remove(id, found->second.fireTime);
        timers.erase(found);
    }
    refreshNextTimerFireMs();
}

void Scripting::processTimers(double nowMs) {
    verifyScriptThread("processTimers");
    // Collected first, so that callbacks may create and clear timers freely.
    for (const int32_t id : timerSchedule.dueBy(nowMs)) {
        runDueTimer(id);
    }
    refreshNextTimerFireMs();
}

void Scripting::runDueTimer(int32_t id) {
    auto found = timers.find(id);
    if (found == timers.end()) {
        return;
    }
    {
        const qjs::Value callback = found->second.callback;
        const std::vector<qjs::Value> arguments = found->second.arguments;
        // One spare slot keeps the array non-empty when there are no arguments.
        std::vector<JSValueConst> argv;
        for (const qjs::Value& argument : arguments) {
            argv.push_back(argument.get());
        }
        argv.push_back(JS_UNDEFINED);
        try {
            callback.callWith(static_cast<int>(arguments.size()), argv.data());
        } catch (const qjs::exception& failure) {
            printJSException(failure.context());
        }
    }
    found = timers.find(id);
    if (found == timers.end()) {
        return;
    }
    Timer& timer = found->second;
    timerSchedule.remove(id, timer.fireTime);
    if (timer.interval > 0) {
        // Keeps the schedule: the next fire time follows the due one, not the call.
        timer.fireTime += timer.interval;
        timerSchedule.add(id, timer.fireTime);
    } else {
        timers.erase(found);
    }
}

// The script thread times its own wait by this value (and the main loop's
// ticks claim it when no clock runs between them), so nobody else is woken.
void Scripting::refreshNextTimerFireMs() {
    nextTimerFireMs.store(timerSchedule.earliest());
}

void Scripting::updateScriptTimeMs(double ms) {
    if (mainThreadWakeInstalled.load()) {
        scriptClockOffsetMs.store(steadyNowMs() - ms);
    }
    scriptTimeMs.store(ms);
    if (!claimDueTime(ms)) {
        return;
    }
    bool wakeOwed = false;
    {
        std::lock_guard lock(stateMutex);
        signalTimerPass(ms);
        wakeOwed = takeScriptWake();
    }
    if (wakeOwed) {
        wakeScriptThread();
    }
}

// Only the caller that swaps the due time out claims it; later ones see no
// timer until the timer pass has computed the next one.
bool Scripting::claimDueTime(double nowMs) {
    double due = nextTimerFireMs.load();
    while (nowMs >= due) {
        if (nextTimerFireMs.compare_exchange_weak(due, noTimer)) {
            return true;
        }
    }
    return false;
}

// Called with stateMutex held.
void Scripting::signalTimerPass(double dueMs) {
    timersDue = true;
    workPending = true;
    timerDueMs = dueMs;
}

double Scripting::scriptTimeNowMs() const {
    if (mainThreadWakeInstalled.load()) {
        return steadyNowMs() - scriptClockOffsetMs.load();
    }
    return scriptTimeMs.load();
}

void Scripting::requestPreRenderTick(unsigned windowId, double time, double integration,
                                     Point cameraPosition, Point cameraFrame, Point viewport) {
    bool wakeOwed = false;
    {
        std::lock_guard lock(stateMutex);
        // A later request for the same window replaces one not yet delivered.
        preRenderTicks.insert_or_assign(
            windowId,
            PreRenderTick{windowId, time, integration, cameraPosition, cameraFrame, viewport});
        preRenderPending = true;
        wakeOwed = takeScriptWake();
    }
    if (wakeOwed) {
        wakeScriptThread();
    }
}

} // namespace Vorel
