/*
 * Checks the script timer functions and the published fire time that connects the main loop's
 * clock to the script loop. In most suites one thread plays both sides: a script creates timers,
 * and a tick that reaches the published time claims it by setting it to infinity. processTimers
 * then runs the due callbacks and publishes the next fire time. Tables of scripts, ticks and
 * expected results drive these suites. The final suite uses a real script thread, held still by a
 * gate task, to check that pre-render requests for one window replace each other.
 */
#include "RuntimeFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vorel::Scripting;
using Vorel::Testing::evaluateHere;
using Vorel::Testing::LogCapture;

// Infinity is greater than any finite tick, so a runtime without timers can never appear to have
// one due.
constexpr double noTimer = std::numeric_limits<double>::infinity();
// Ordered comparisons with NaN are false, so neither a NaN tick nor a NaN fire time can count as
// reached.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The test thread plays all three roles: it ticks the script clock as the main
// loop does and runs the timer pass itself whenever a tick claimed a due time.
class TimersHere : public ::testing::Test {
protected:
    TimersHere() {
        runtime.initializeRuntime();
        runtime.executePendingJobs();
        // Declared with var so that later eval calls still find them: callbacks record into calls,
        // and f serves where only the timer itself matters.
        eval("var calls = []; var f = () => {};");
    }

    std::string eval(const std::string& code) { return evaluateHere(runtime, code); }

    // A main-loop tick followed by the script loop's reaction to it; true
    // when the tick claimed a due time, seen as the published fire time
    // turning into "no timer".
    bool tick(double ms) {
        const double armed = runtime.nextTimerFireTimeMs();
        runtime.updateScriptTimeMs(ms);
        // The first half of the condition matters when nothing is armed: the published time is
        // then infinity before and after the tick, which would otherwise look like a claim.
        const bool claimed = armed != noTimer && runtime.nextTimerFireTimeMs() == noTimer;
        if (claimed) {
            runtime.processTimers(ms);
        }
        return claimed;
    }

    int callCount() { return std::stoi(eval("calls.length")); }

    // Declared before the runtime, so the capture is still in place while the runtime is
    // destroyed.
    LogCapture log;
    Scripting runtime;
};

struct IdCase {
    const char* first;
    const char* second;
};

// GoogleTest finds this overload by argument type and prints the case readably when a check fails.
void PrintTo(const IdCase& kinds, std::ostream* out) {
    *out << kinds.first << " then " << kinds.second;
}

class TimerIds : public TimersHere, public ::testing::WithParamInterface<IdCase> {};

// Timeouts and intervals draw their ids from one counter. This is why the two clear functions can
// be used interchangeably without hitting a timer of the other kind by accident.
TEST_P(TimerIds, CountFromOneAcrossBothKinds) {
    const IdCase& kinds = GetParam();
    EXPECT_EQ(eval(std::string("[") + kinds.first + "(f, 10), " + kinds.second + "(f, 10)]"),
              "1,2");
}

INSTANTIATE_TEST_SUITE_P(Kinds, TimerIds,
                         ::testing::Values(IdCase{"setTimeout", "setInterval"},
                                           IdCase{"setInterval", "setTimeout"},
                                           IdCase{"setTimeout", "setTimeout"}));

struct Step {
    double tickMs;
    // The total number of calls since the script ran, not the number made by this tick.
    int callsAfter;
};

struct TimerScenario {
    const char* name;
    const char* script;
    std::vector<Step> steps;
    // JSON of `calls` after the last step; empty when the order is not fixed.
    const char* finalCalls;
};

void PrintTo(const TimerScenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class TimerScenarios : public TimersHere, public ::testing::WithParamInterface<TimerScenario> {};

// The script runs once at time 0 and the steps then tick in order. Each tick runs at most one
// timer pass, so repeating a tick time asks for another pass without moving the clock.
TEST_P(TimerScenarios, CallTheCallbacksTheTicksReach) {
    const TimerScenario& scenario = GetParam();
    eval(scenario.script);
    for (const Step& step : scenario.steps) {
        // An inner timer created at 10 with a delay of -100 is due at once, yet a pass does not
        // take timers created while it runs. The first tick at 10 therefore gives one call and the
        // second tick at 10 gives the other.
        tick(step.tickMs);
        EXPECT_EQ(callCount(), step.callsAfter) << "after the tick at " << step.tickMs;
    }
    if (*scenario.finalCalls) {
        EXPECT_EQ(eval("JSON.stringify(calls)"), scenario.finalCalls);
    }
}

// An interval of 100 first ticked at 130 is next due at 200 and not at 230, so 199 adds nothing
// and 200 does. Ticked at 1000, it fires once per pass while its fire time moves from 100 to 200
// to 300, without making up the backlog at once. For ids, 1 + 4294967296 wraps to 1 as an Int32
// and clears the first timer, whereas 'junk' converts to 0, which no timer has.
const TimerScenario timerScenarios[] = {
    {"ZeroDelayFiresOnceAtTheFirstTickReachingIt",
     "setTimeout(() => calls.push('t'), 0)",
     {{0, 1}, {16, 1}, {32, 1}},
     R"(["t"])"},
    {"NegativeDelayFiresOnceAtTheFirstTick",
     "setTimeout(() => calls.push('t'), -5)",
     {{0, 1}, {16, 1}},
     R"(["t"])"},
    {"NothingFiresBeforeATickReachesTheFireTime",
     "setTimeout(() => calls.push('t'), 10)",
     {{9.5, 0}, {10, 1}},
     R"(["t"])"},
    {"ExactlyTheFurtherArgumentsArePassedWithThisUndefined",
     "setTimeout(function () { 'use strict'; calls.push([this === undefined, arguments.length, "
     "...arguments]); }, 10, 1, 'a')",
     {{10, 1}},
     R"([[true,2,1,"a"]])"},
    {"ZeroIntervalFiresOnceThenIsRemoved",
     "setInterval(() => calls.push('i'), 0)",
     {{0, 1}, {10, 1}, {20, 1}},
     R"(["i"])"},
    {"NegativeIntervalFiresOnceThenIsRemoved",
     "setInterval(() => calls.push('i'), -5)",
     {{0, 1}, {10, 1}},
     R"(["i"])"},
    {"DueTimersOfOnePassRunByIdWhateverTheirFireTimes",
     "setTimeout(() => calls.push(1), 30); setTimeout(() => calls.push(2), 10);"
     "setTimeout(() => calls.push(3), 30); setTimeout(() => calls.push(4), 20)",
     {{5, 0}, {40, 4}},
     R"([1,2,3,4])"},
    {"IntervalKeepsItsScheduleNotTheCallTime",
     "setInterval(() => calls.push('i'), 100)",
     {{130, 1}, {199, 1}, {200, 2}, {299, 2}, {300, 3}},
     ""},
    {"IntervalBehindFiresOncePerPassUntilCaughtUp",
     "setInterval(() => calls.push('i'), 100)",
     {{1000, 1}, {1000, 2}, {1000, 3}},
     ""},
    {"NonNumericDelayNeverFires",
     "setTimeout(() => calls.push('t'), 'soon')",
     {{0, 0}, {1e12, 0}},
     "[]"},
    {"UndefinedDelayNeverFires",
     "setTimeout(() => calls.push('t'), undefined)",
     {{0, 0}, {1e12, 0}},
     "[]"},
    {"InfiniteIntervalNeverFires",
     "setInterval(() => calls.push('i'), Infinity)",
     {{0, 0}, {1e12, 0}},
     "[]"},
    {"ClearTimeoutStopsAnInterval",
     "clearTimeout(setInterval(() => calls.push('i'), 10))",
     {{10, 0}, {20, 0}},
     "[]"},
    {"ClearIntervalCancelsAOneShot",
     "clearInterval(setTimeout(() => calls.push('t'), 10))",
     {{10, 0}},
     "[]"},
    {"IdsConvertToInt32",
     "clearTimeout(setTimeout(() => calls.push('t'), 10) + 4294967296)",
     {{10, 0}},
     "[]"},
    {"ClearingAnUnknownIdChangesNothing",
     "setTimeout(() => calls.push('t'), 10); clearTimeout(99); clearInterval('junk')",
     {{10, 1}},
     R"(["t"])"},
    // Whichever runs first clears the other: the order among due timers is not fixed.
    {"ACallbackClearingAnotherDueTimerPreventsItsCall",
     "var a = setTimeout(() => { calls.push('a'); clearTimeout(b); }, 10);"
     "var b = setTimeout(() => { calls.push('b'); clearTimeout(a); }, 10);",
     {{10, 1}, {20, 1}},
     ""},
    {"ClearIntervalOfItsOwnIdStopsIt",
     "var id = setInterval(() => { calls.push('i'); clearInterval(id); }, 10)",
     {{10, 1}, {20, 1}, {30, 1}},
     R"(["i"])"},
    {"TimersCreatedDuringAPassWaitForTheNextPass",
     "setTimeout(() => { calls.push('outer'); setTimeout(() => calls.push('inner'), -100); }, 10)",
     {{10, 1}, {10, 2}},
     R"(["outer","inner"])"},
    {"AThrowingIntervalKeepsFiring",
     "setInterval(() => { calls.push('i'); throw new Error('tick failed'); }, 10)",
     {{10, 1}, {20, 2}},
     R"(["i","i"])"},
    {"ANonCallableTimerDoesNotStopTheOthers",
     "setTimeout(42, 10); setTimeout(() => calls.push('t'), 10)",
     {{10, 1}, {20, 1}},
     R"(["t"])"},
};

INSTANTIATE_TEST_SUITE_P(Timers, TimerScenarios, ::testing::ValuesIn(timerScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

struct ArgumentError {
    const char* call;
    const char* message;
};

void PrintTo(const ArgumentError& error, std::ostream* out) {
    *out << error.call;
}

class TimerArgumentErrors : public TimersHere,
                            public ::testing::WithParamInterface<ArgumentError> {};

// The script's completion value is either 'no error' or the error's text, so one comparison covers
// both outcomes.
TEST_P(TimerArgumentErrors, ThrowTheBindingLayersTypeErrorAndCreateNothing) {
    const ArgumentError& error = GetParam();
    EXPECT_EQ(eval(std::string("try { ") + error.call + "; 'no error' } catch (e) { String(e) }"),
              error.message);
    // The id is still 1, which shows that the failed call neither created a timer nor used up an
    // id.
    EXPECT_EQ(eval("setTimeout(f, 10)"), "1");
}

// The last case fails later than the others: its argument count is accepted, and the error comes
// from converting the symbol to a delay.
INSTANTIATE_TEST_SUITE_P(
    TooFewArguments, TimerArgumentErrors,
    ::testing::Values(
        ArgumentError{"setTimeout(f)", "TypeError: Expected at least 3 arguments but received 1"},
        ArgumentError{"setInterval(f)", "TypeError: Expected at least 3 arguments but received 1"},
        ArgumentError{"setTimeout()", "TypeError: Expected at least 3 arguments but received 0"},
        ArgumentError{"clearTimeout()", "TypeError: Expected at least 1 arguments but received 0"},
        ArgumentError{"clearInterval()", "TypeError: Expected at least 1 arguments but received 0"},
        ArgumentError{"setTimeout(f, Symbol())", "TypeError: cannot convert symbol to number"}));

// The error is logged where the callback is called, so processTimers returns normally and the
// script loop needs no handler of its own.
TEST_F(TimersHere, AThrowingCallbackIsPrintedAndNeverReachesTheTimerPass) {
    eval("setTimeout(() => { throw new Error('tick failed'); }, 10)");
    EXPECT_NO_THROW(tick(10));
    EXPECT_TRUE(log.hasError("Error: tick failed"));
}

struct FireTimeCase {
    double startMs;
    const char* script;
    double nextFireMs;
};

void PrintTo(const FireTimeCase& fireTime, std::ostream* out) {
    *out << fireTime.script << " at " << fireTime.startMs;
}

class PublishedFireTime : public TimersHere, public ::testing::WithParamInterface<FireTimeCase> {};

// A delay counts from the script time at creation, so 10 set at 1000 gives 1010. With delays of 10
// and 5 the smaller wins. A delay of 'soon' becomes NaN and is left out, so the timer at 30 is
// still published beside it.
TEST_P(PublishedFireTime, IsTheEarliestNumericFireTime) {
    const FireTimeCase& fireTime = GetParam();
    // Has to come before the script, because the fire time is computed when the timer is created.
    runtime.updateScriptTimeMs(fireTime.startMs);
    eval(fireTime.script);
    EXPECT_EQ(runtime.nextTimerFireTimeMs(), fireTime.nextFireMs);
}

INSTANTIATE_TEST_SUITE_P(
    Timers, PublishedFireTime,
    ::testing::Values(FireTimeCase{0, "0", noTimer}, FireTimeCase{0, "setTimeout(f, 10)", 10},
                      FireTimeCase{1000, "setTimeout(f, 10)", 1010},
                      FireTimeCase{0, "setTimeout(f, 10); setInterval(f, 5)", 5},
                      FireTimeCase{0, "setTimeout(f, 'soon'); setTimeout(f, 30)", 30},
                      FireTimeCase{0, "setTimeout(f, 'soon')", noTimer},
                      FireTimeCase{0, "clearTimeout(setTimeout(f, 10))", noTimer}));

class MainLoopWakes : public TimersHere, public ::testing::WithParamInterface<const char*> {};

// The script thread times its own timers: neither a change of the timer table
// nor a timer pass has anything to tell the main loop.
TEST_P(MainLoopWakes, NoneForTimers) {
    int wakes = 0;
    // Installed before the script runs, so that a wake caused by creating or clearing a timer
    // would be counted.
    runtime.setMainThreadWakeCallback([&wakes] { ++wakes; });
    eval(GetParam());
    // With the callback installed the clock moves on by itself, so the pass time is taken from it.
    // The extra 20 ms lies beyond the longest delay in the table, which is 10.
    runtime.processTimers(runtime.scriptTimeNowMs() + 20);
    EXPECT_EQ(wakes, 0);
}

INSTANTIATE_TEST_SUITE_P(Timers, MainLoopWakes,
                         ::testing::Values("setTimeout(f, 0)", "setInterval(f, 10)",
                                           "clearTimeout(7)", "clearInterval(setTimeout(f, 10))"));

TEST_F(TimersHere, OnlyTheFirstTickReachingTheFireTimeClaimsIt) {
    eval("setTimeout(f, 10); setTimeout(f, 30)");
    runtime.updateScriptTimeMs(5);
    EXPECT_EQ(runtime.nextTimerFireTimeMs(), 10);
    runtime.updateScriptTimeMs(10);
    EXPECT_EQ(runtime.nextTimerFireTimeMs(), noTimer);
    // Until the timer pass publishes the next fire time, later ticks find nothing to claim.
    runtime.updateScriptTimeMs(40);
    EXPECT_EQ(runtime.nextTimerFireTimeMs(), noTimer);
    // The pass is given 10 although the clock already stands at 40, so only the first timer is due
    // and 30 is published for the next tick to claim.
    runtime.processTimers(10);
    EXPECT_EQ(runtime.nextTimerFireTimeMs(), 30);
    EXPECT_TRUE(tick(40));
}

struct NanClaimCase {
    const char* script;
    double tickMs;
};

void PrintTo(const NanClaimCase& claim, std::ostream* out) {
    *out << claim.script << " ticked at " << claim.tickMs;
}

class NotANumberClaims : public TimersHere, public ::testing::WithParamInterface<NanClaimCase> {};

// The first case has a real fire time but a NaN tick, the second a huge tick but a NaN fire time;
// neither comparison may succeed.
TEST_P(NotANumberClaims, Never) {
    eval(GetParam().script);
    const double armed = runtime.nextTimerFireTimeMs();
    EXPECT_FALSE(tick(GetParam().tickMs));
    // This also shows that NaN itself is never published, since NaN would not compare equal to
    // itself.
    EXPECT_EQ(runtime.nextTimerFireTimeMs(), armed);
    EXPECT_EQ(callCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Timers, NotANumberClaims,
    ::testing::Values(NanClaimCase{"setTimeout(() => calls.push('t'), 10)", notANumber},
                      NanClaimCase{"setTimeout(() => calls.push('t'), NaN)", 1e12}));

// Creating a timer, and firing it, costs the same among a thousand timers
// as among a hundred thousand: the schedule work per timer stays flat.
TEST(TimerCosts, StayFlatPerTimerFromAThousandToAHundredThousand) {
    std::vector<double> perTimer;
    for (const int count : {1000, 10000, 100000}) {
        LogCapture log;
        Scripting runtime;
        runtime.initializeRuntime();
        runtime.executePendingJobs();
        // The delays repeat from 0 to 996, so the single pass at 1000 finds all timers due and
        // leaves none to publish.
        evaluateHere(runtime, "for (let i = 0; i < " + std::to_string(count) +
                                  "; i++) setTimeout(() => {}, i % 997)");
        runtime.updateScriptTimeMs(1000);
        runtime.processTimers(1000);
        EXPECT_EQ(runtime.nextTimerFireTimeMs(), noTimer);
        perTimer.push_back(static_cast<double>(runtime.timerWorkDone()) / count);
    }
    // Work per timer that grew with the logarithm of the count would rise from about 10 to 17
    // steps and still pass; work that grew with the count itself would rise a hundredfold.
    EXPECT_LE(perTimer.back(), 2.0 * perTimer.front())
        << perTimer.front() << " units per timer among a thousand, " << perTimer.back()
        << " among a hundred thousand";
}

// The exact comparison holds because no wake callback is installed here; once there is one, the
// clock runs on between ticks.
TEST_F(TimersHere, ScriptTimeIsTheLastTickUntilTheMainLoopDrivesTheClock) {
    runtime.updateScriptTimeMs(1234.5);
    EXPECT_EQ(runtime.scriptTimeNowMs(), 1234.5);
}

// Holds the script loop inside a task until released, so that the test can
// change what the next pass will see.
class LoopGate {
public:
    // Returns once the script loop is inside the gate task, so that whatever the test does next
    // piles up behind it.
    explicit LoopGate(Scripting& runtime)
        : releasedSignal(released.get_future().share()) {
        auto enteredSignal = entered.get_future();
        runtime.enqueueScriptThreadTask(
            [this, open = releasedSignal](Scripting&) {
                entered.set_value();
                open.wait();
            },
            "test.gate", true);
        Vorel::Testing::waitUntil(runtime, [&] {
            return enteredSignal.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
    }
    // Opens the gate even when a test leaves its scope early; otherwise the script thread would
    // stay blocked in the task.
    ~LoopGate() { release(); }
    LoopGate(const LoopGate&) = delete;
    LoopGate& operator=(const LoopGate&) = delete;

    void release() {
        // A promise can be set only once and throws the second time, so the flag lets the
        // destructor follow an explicit release.
        if (!isReleased) {
            isReleased = true;
            released.set_value();
        }
    }

private:
    std::promise<void> entered;
    std::promise<void> released;
    // Initialized from the released promise, so it has to stay declared after it.
    std::shared_future<void> releasedSignal;
    bool isReleased = false;
};

class TimersOnTheScriptThread : public Vorel::Testing::RuntimeFixture {};

// Texts that scripts hand to the test through the global function `report`;
// shared with that function, which may outlive the test's own members.
class Reports {
public:
    void install(Scripting& owner) const {
        // Captures a copy of the shared pointer and not this, so the script function keeps the
        // storage alive on its own.
        const auto report = [shared = shared](std::string text) {
            std::lock_guard lock(shared->mutex);
            shared->texts.push_back(std::move(text));
        };
        owner.context().global().setProperty(
            "report", qjs::newFunction(owner.contextHandle(), "report", report));
    }
    // Copies the texts under the lock, because the script thread may append while the test thread
    // reads.
    std::vector<std::string> taken() const {
        std::lock_guard lock(shared->mutex);
        return shared->texts;
    }
    std::size_t count() const { return taken().size(); }

private:
    struct Shared {
        std::mutex mutex;
        std::vector<std::string> texts;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

} // namespace

namespace {

class PreRenderRequests : public TimersOnTheScriptThread {
protected:
    void SetUp() override {
        ASSERT_TRUE(start([this](Scripting& owner) {
            reports.install(owner);
            // Comes before the script below, which imports from 'Vorel/Event'.
            owner.eventsModule();
            // The import statement is valid only in a module, hence the evaluation type. The
            // handler turns each event into JSON, so the test can compare complete events as text.
            owner.context().eval("import { on } from 'Vorel/Event';"
                                 "on('preRender', e => report(JSON.stringify(e)));",
                                 "<test>", JS_EVAL_TYPE_MODULE);
            return true;
        }));
    }

    Reports reports;
};

// Both requests for window 7 arrive while the gate holds the script loop, so one pass sees them
// together. Without the gate the loop could deliver the first before the second arrives, and
// nothing would be replaced. The request for window 99 acts as a marker: once it is reported, a
// wrongly kept earlier request would already be in the list.
TEST_F(PreRenderRequests, ALaterRequestForTheSameWindowReplacesTheEarlierOne) {
    {
        LoopGate gate(runtime);
        runtime.requestPreRenderTick(7, 1.0, 0.5, {1, 2}, {3, 4}, {5, 6});
        runtime.requestPreRenderTick(7, 2.5, 0.25, {1.5f, -2}, {3, 4}, {640, 480});
    }
    ASSERT_TRUE(waitFor([&] { return reports.count() >= 1; }));
    // A later request is delivered in a later pass, after everything the first pass raised.
    runtime.requestPreRenderTick(99, 0, 0, {}, {}, {});
    ASSERT_TRUE(waitFor([&] { return reports.count() >= 2; }));
    // The event carries the second request's values throughout, with time 2.5 and not 1. Fractions
    // such as 1.5 and 0.25 are exact in binary, so their JSON text is exact too.
    EXPECT_THAT(
        reports.taken(),
        ::testing::ElementsAre(
            R"({"windowId":7,"time":2.5,"integration":0.25,"cameraPosition":{"x":1.5,"y":-2},)"
            R"("cameraFrame":{"x":3,"y":4},"viewport":{"x":640,"y":480}})",
            R"({"windowId":99,"time":0,"integration":0,"cameraPosition":{"x":0,"y":0},)"
            R"("cameraFrame":{"x":0,"y":0},"viewport":{"x":0,"y":0}})"));
}

} // namespace
