/*
 * Checks the script event module: listeners are registered, removed and called by name, from
 * scripts and through the native trigger. The fixture exposes the module as a global and defines
 * two listeners that write to the array calls, so one JSON text shows who was called, with what
 * and in which order. The parameterized suites run a short script and compare that text, an error
 * message or the answer of hasEventListeners. Each test gets its own runtime, so no listener
 * carries over.
 */
#include "RuntimeFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using Vorel::Scripting;
using Vorel::Testing::evaluateHere;
using Vorel::Testing::LogCapture;

// The test thread is the script thread; the event module's exports are
// reachable as the global `Event`.
class EventsHere : public ::testing::Test {
protected:
    EventsHere() {
        // The runtime has to be initialized and the event module set up before the import below
        // can be resolved.
        runtime.initializeRuntime();
        runtime.executePendingJobs();
        runtime.eventsModule();
        // Import statements are allowed only in module code, so this one evaluation uses that mode
        // and copies the namespace to globalThis for the plain scripts that follow.
        runtime.context().eval("import * as Event from 'Vorel/Event'; globalThis.Event = Event;",
                               "<test>", JS_EVAL_TYPE_MODULE);
        // Declared with var, so that later evaluations find them as globals. Each call adds two
        // entries, the listener's letter and the value.
        eval("var calls = [];"
             "var f = value => calls.push('f', value);"
             "var g = value => calls.push('g', value);");
    }

    std::string eval(const std::string& code) { return evaluateHere(runtime, code); }
    std::string calls() { return eval("JSON.stringify(calls)"); }

    // Declared before the runtime, so it is created first and still exists while the runtime is
    // destroyed.
    LogCapture log;
    Scripting runtime;
};

// One script and the JSON text of calls expected after it; the name becomes part of the test name.
struct Dispatch {
    const char* name;
    const char* script;
    const char* calls;
};

void PrintTo(const Dispatch& dispatch, std::ostream* out) {
    *out << dispatch.name;
}

class Dispatches : public EventsHere, public ::testing::WithParamInterface<Dispatch> {};

TEST_P(Dispatches, CallTheRegisteredListenersInOrder) {
    eval(GetParam().script);
    EXPECT_EQ(calls(), GetParam().calls);
}

// An emit works on the listeners present when it starts. In the "remover" script g is removed
// during the first emit but still gets 1, and is gone for the second. In the "adder" script g
// misses the first emit and gets 2 from the second, where adding it again has no effect.
const Dispatch dispatches[] = {
    {"TheSameFunctionTwiceIsCalledOnce", "Event.on('x', f); Event.on('x', f); Event.emit('x', 1)",
     R"(["f",1])"},
    {"OffStopsTheCalls", "Event.on('x', f); Event.off('x', f); Event.emit('x', 1)", "[]"},
    {"OffOnceUndoesADuplicateRegistration",
     "Event.on('x', f); Event.on('x', f); Event.off('x', f); Event.emit('x', 1)", "[]"},
    {"OffAllEmptiesTheName",
     "Event.on('x', f); Event.on('x', g); Event.offAll('x'); Event.emit('x', 1)", "[]"},
    {"RegistrationOrderIsCallOrder", "Event.on('x', f); Event.on('x', g); Event.emit('x', 1)",
     R"(["f",1,"g",1])"},
    {"AThrowingListenerDoesNotStopTheNext",
     "Event.on('x', () => { calls.push('thrower'); throw new Error('listener failed'); });"
     "Event.on('x', g); Event.emit('x', 1)",
     R"(["thrower","g",1])"},
    {"ANonCallableListenerDoesNotStopTheNext",
     "Event.on('x', 42); Event.on('x', g); "
     "Event.emit('x', 1)",
     R"(["g",1])"},
    {"OffDuringADispatchStillCallsTheLaterListener",
     "Event.on('x', value => { calls.push('remover'); Event.off('x', g); });"
     "Event.on('x', g); Event.emit('x', 1); Event.emit('x', 2)",
     R"(["remover","g",1,"remover"])"},
    {"AListenerAddedDuringADispatchWaitsForTheNext",
     "Event.on('x', value => { calls.push('adder'); Event.on('x', g); });"
     "Event.emit('x', 1); Event.emit('x', 2)",
     R"(["adder","adder","g",2])"},
    {"EmitWithUndefinedPassesUndefined",
     "Event.on('x', (...args) => calls.push(args.length, args[0] === undefined));"
     "Event.emit('x', undefined)",
     "[1,true]"},
    {"ExactlyOneArgumentWithThisUndefined",
     "Event.on('x', function () { 'use strict'; calls.push(this === undefined, "
     "arguments.length); });"
     "Event.emit('x', 1, 2)",
     "[true,1]"},
    {"NamesAreConvertedToText", "Event.on(5, f); Event.emit('5', 'five')", R"(["f","five"])"},
    {"OtherNamesAreNotCalled", "Event.on('x', f); Event.emit('y', 1)", "[]"},
    {"OffOfAnUnknownListenerChangesNothing",
     "Event.on('x', f); Event.off('x', g); Event.off('y', f); Event.emit('x', 1)", R"(["f",1])"},
    {"EmitReturnsNull", "calls.push(Event.emit('x', 1), Event.on('x', f))", "[null,null]"},
};

INSTANTIATE_TEST_SUITE_P(Events, Dispatches, ::testing::ValuesIn(dispatches),
                         [](const auto& info) { return std::string(info.param.name); });

struct ArgumentError {
    const char* call;
    const char* message;
};

void PrintTo(const ArgumentError& error, std::ostream* out) {
    *out << error.call;
}

class EventArgumentErrors : public EventsHere,
                            public ::testing::WithParamInterface<ArgumentError> {};

// The valid listener is registered before the faulty call and the event emitted after it. Exactly
// one call of f shows that the error neither removed f nor added g.
TEST_P(EventArgumentErrors, ThrowToTheCallerAndRegisterNothing) {
    eval("Event.on('x', f)");
    EXPECT_EQ(
        eval(std::string("try { ") + GetParam().call + "; 'no error' } catch (e) { String(e) }"),
        GetParam().message);
    eval("Event.emit('x', 1)");
    EXPECT_EQ(calls(), R"(["f",1])");
}

INSTANTIATE_TEST_SUITE_P(
    Events, EventArgumentErrors,
    ::testing::Values(
        ArgumentError{"Event.emit('x')", "TypeError: Expected at least 2 arguments but received 1"},
        ArgumentError{"Event.on('x')", "TypeError: Expected at least 2 arguments but received 1"},
        ArgumentError{"Event.off('x')", "TypeError: Expected at least 2 arguments but received 1"},
        ArgumentError{"Event.offAll()", "TypeError: Expected at least 1 arguments but received 0"},
        ArgumentError{"Event.on(Symbol('x'), g)", "TypeError: cannot convert symbol to string"}));

struct ListenerNames {
    // Runs before the question is asked; "0" is a script that registers nothing.
    const char* script;
    const char* name;
    bool listened;
};

void PrintTo(const ListenerNames& names, std::ostream* out) {
    *out << "'" << names.name << "' after " << names.script;
}

class HasEventListeners : public EventsHere, public ::testing::WithParamInterface<ListenerNames> {};

TEST_P(HasEventListeners, TellsWhetherTheNameHasAListener) {
    eval(GetParam().script);
    EXPECT_EQ(runtime.hasEventListeners(GetParam().name), GetParam().listened);
}

// A name counts as listened to only while a listener is left: removing f after f and g still gives
// true, while offAll gives false until something is registered again.
INSTANTIATE_TEST_SUITE_P(
    Events, HasEventListeners,
    ::testing::Values(
        ListenerNames{"0", "x", false}, ListenerNames{"Event.on('x', f)", "x", true},
        ListenerNames{"Event.on('x', f)", "y", false}, ListenerNames{"Event.on(5, f)", "5", true},
        ListenerNames{"Event.on('x', f); Event.on('x', f); Event.off('x', f)", "x", false},
        ListenerNames{"Event.on('x', f); Event.on('x', g); Event.off('x', f)", "x", true},
        ListenerNames{"Event.on('x', f); Event.off('x', g)", "x", true},
        ListenerNames{"Event.on('x', f); Event.offAll('x')", "x", false},
        ListenerNames{"Event.on('x', f); Event.offAll('x'); Event.on('x', g)", "x", true}));

TEST_F(EventsHere, TriggerWithoutAValueDeliversAnEmptyObject) {
    // Other kinds of objects can also print as "{}", so the prototype is compared as well.
    eval("Event.on('ready', value => calls.push(Object.getPrototypeOf(value) === Object.prototype, "
         "JSON.stringify(value)))");
    runtime.trigger("ready");
    EXPECT_EQ(calls(), R"([true,"{}"])");
}

TEST_F(EventsHere, TriggerDeliversTheNativeValue) {
    eval("Event.on('resize', f)");
    runtime.trigger("resize", qjs::newString(runtime.contextHandle(), "wide"));
    EXPECT_EQ(calls(), R"(["f","wide"])");
}

TEST_F(EventsHere, AThrowingListenerIsPrintedAndNeverReachesTheTrigger) {
    eval("Event.on('x', () => { throw new Error('listener failed'); })");
    // The listener's error ends in the log, so native code that triggers an event needs no handler
    // for script errors.
    EXPECT_NO_THROW(runtime.trigger("x"));
    EXPECT_TRUE(log.hasError("Error: listener failed"));
}

} // namespace
