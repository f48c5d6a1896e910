/*
 * Drives the runtime's promise bridge from the test thread: a pending promise is created under a
 * numeric id, settled by that id either directly or through the completion queue, and its fate is
 * read back through script code that recorded it. Settling only schedules promise reactions, so
 * outcome() and holds() run those before they look. The engine-limit helpers provoke allocation
 * failures, and exceptionPending() checks that a handled failure leaves nothing behind in the
 * engine. The last test uses a real script thread instead, to cover a completion that arrives
 * after the stop.
 */
#include "PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Vorel::AsyncResult;
using Vorel::Scripting;
using Vorel::Testing::PromiseOutcomeFixture;
using Vorel::Testing::RuntimeFixture;

using namespace std::string_literals;

class PromiseBridge : public PromiseOutcomeFixture {
protected:
    // Settles a new tracked promise with the result and reports its outcome.
    std::string settleTracked(const AsyncResult& result, Scripting::Converter converter = {}) {
        // The fixed name "settled" means a later call in the same test replaces the earlier
        // record. After the call, outcomes.settled stays available for closer checks of the value
        // or reason.
        const uint64_t id = createTracked("settled");
        runtime.settlePendingPromise(id, result, std::move(converter));
        return outcome("settled");
    }

    // JS_GetException hands over the pending exception and clears it, so asking also consumes it:
    // a second call right after would report false. The caller owns the returned value, hence the
    // JS_FreeValue.
    bool exceptionPending() {
        const JSValue exception = JS_GetException(context());
        const bool pending = !JS_IsNull(exception);
        JS_FreeValue(context(), exception);
        return pending;
    }

    // The limit belongs to the JSRuntime, so it covers everything the engine allocates, including
    // script the test evaluates itself. Lift it before calling outcome() or eval(), which need
    // engine memory of their own.
    void limitEngineMemoryTo(size_t bytes) { JS_SetMemoryLimit(JS_GetRuntime(context()), bytes); }
    void removeEngineMemoryLimit() { limitEngineMemoryTo(std::numeric_limits<size_t>::max()); }
    // Gives the engine's current allocation total as a base for a limit: a limit of exactly this
    // size leaves no room to grow, and adding to it grants that much headroom.
    size_t engineMemoryInUse() {
        JSMemoryUsage usage;
        JS_ComputeMemoryUsage(JS_GetRuntime(context()), &usage);
        return static_cast<size_t>(usage.malloc_size);
    }
};

// ---- conversion of results ----

enum class Representation { SmallInteger, Double, Other };

// One input with two independent expectations. Script cannot tell an integer 3 from a double 3,
// since both satisfy v === 3, so the engine's representation is checked separately from the script
// predicate.
struct ConversionCase {
    const char* name;
    AsyncResult::Value value;
    Representation representation;
    const char* check; // script predicate over the resolved value `v`

    // GoogleTest finds this through argument-dependent lookup and prints the case name instead of
    // the raw bytes of the struct.
    friend void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }
};

// The numeric rows sit on both sides of the int32 limit: 2147483647 still fits a small integer,
// 2147483648 needs a double. Integral doubles in range become small integers too, but -0.0 must
// stay a double or it would lose its sign. Uint64Max expects 2 ** 64 because 2^64 - 1 needs 64
// significant bits and a double holds 53, so it rounds up. A lone string keeps an embedded NUL (5
// characters), whereas list elements end at it, so "ab\0cd" arrives as 'ab'.
const ConversionCase conversionCases[] = {
    {"None", std::monostate{}, Representation::Other, "v === undefined"},
    {"Bool", true, Representation::Other, "v === true"},
    {"Int32", int32_t{-7}, Representation::SmallInteger, "v === -7"},
    {"Uint32Small", uint32_t{2147483647}, Representation::SmallInteger, "v === 2147483647"},
    {"Uint32Max", uint32_t{4294967295u}, Representation::Double, "v === 4294967295"},
    {"Int64Small", int64_t{-5}, Representation::SmallInteger, "v === -5"},
    {"Int64TwoToForty", int64_t{1} << 40, Representation::Double, "v === 1099511627776"},
    {"Uint64Small", uint64_t{7}, Representation::SmallInteger, "v === 7"},
    {"Uint64AboveInt32", uint64_t{2147483648u}, Representation::Double, "v === 2147483648"},
    {"Uint64TwoToSixtyThree", uint64_t{1} << 63, Representation::Double, "v === 2 ** 63"},
    {"Uint64Max", std::numeric_limits<uint64_t>::max(), Representation::Double, "v === 2 ** 64"},
    {"DoubleIntegral", 3.0, Representation::SmallInteger, "v === 3"},
    {"DoubleNegativeZero", -0.0, Representation::Double, "Object.is(v, -0)"},
    {"DoubleNaN", std::nan(""), Representation::Double, "Number.isNaN(v)"},
    {"DoubleFraction", 0.5, Representation::Double, "v === 0.5"},
    {"DoubleInfinity", std::numeric_limits<double>::infinity(), Representation::Double,
     "v === Infinity"},
    {"DoubleBeyondInt32", 2147483648.0, Representation::Double, "v === 2147483648"},
    {"StringWithNul", "ab\0cd"s, Representation::Other,
     "typeof v === 'string' && v.length === 5 && v.charCodeAt(2) === 0 && v.slice(3) === 'cd'"},
    {"StringUtf8", "\xc3\xa9"s, Representation::Other, "v === '\\u00e9'"},
    {"ListCutAtNul", std::vector<std::string>{"ab\0cd"s, "x"}, Representation::Other,
     "Array.isArray(v) && v.length === 2 && v[0] === 'ab' && v[1] === 'x'"},
    {"ListEmpty", std::vector<std::string>{}, Representation::Other,
     "Array.isArray(v) && v.length === 0"},
    {"Bytes", std::vector<uint8_t>{0, 127, 255}, Representation::Other,
     "Array.isArray(v) && !ArrayBuffer.isView(v) && v.length === 3 && v.join() === '0,127,255'"},
};

// Combines the bridge helpers with the table, so each row runs every TEST_P below on a fixture,
// and therefore an engine, of its own.
class ResultConversion : public PromiseBridge,
                         public ::testing::WithParamInterface<ConversionCase> {};

// Converts without any promise and looks at the engine tag, the only place where small integer and
// double differ.
TEST_P(ResultConversion, TakesTheTablesRepresentation) {
    const qjs::Value converted = runtime.asyncValueToJs(AsyncResult::success(GetParam().value));
    const int tag = JS_VALUE_GET_TAG(converted.get());
    switch (GetParam().representation) {
    case Representation::SmallInteger:
        EXPECT_EQ(tag, JS_TAG_INT);
        break;
    case Representation::Double:
        EXPECT_EQ(tag, JS_TAG_FLOAT64);
        break;
    // Rules out just the two number tags; what the value really is gets checked by the row's
    // predicate in the next test.
    case Representation::Other:
        EXPECT_NE(tag, JS_TAG_INT);
        EXPECT_NE(tag, JS_TAG_FLOAT64);
        break;
    }
}

// Sends the same value through a promise. The predicate becomes an arrow function's body, so "v
// === -7" runs as (v => v === -7)(outcomes.converted.value). The state is tested first because a
// rejected or pending record has no value, which the None row's "v === undefined" would otherwise
// accept.
TEST_P(ResultConversion, ResolvesThePromiseWithTheConvertedValue) {
    const uint64_t id = createTracked("converted");
    EXPECT_TRUE(runtime.settlePendingPromise(id, AsyncResult::success(GetParam().value), {}));
    EXPECT_TRUE(holds("outcomes.converted.state === 'resolved' && (v => " +
                      std::string(GetParam().check) + ")(outcomes.converted.value)"));
}

// The row name becomes the test's suffix, so it must be unique in the table and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryKind, ResultConversion, ::testing::ValuesIn(conversionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An engine allocation failure while converting must not end the script
// thread: the promise is rejected with the engine's message instead.
TEST_F(PromiseBridge, ConversionFailureInTheEngineRejectsWithItsMessage) {
    // Created before the limit is set, so that the conversion is what runs out of memory and not
    // the creation or the tracking.
    const uint64_t id = createTracked("huge");
    // Leaves 1 MiB of headroom against a string of 16 MiB. The C++ string itself is not on the
    // engine's heap, so only its conversion hits the limit, while the small allocations for the
    // rejection still fit.
    limitEngineMemoryTo(engineMemoryInUse() + (1u << 20));
    runtime.enqueuePromiseCompletion(id, AsyncResult::success(std::string(16u << 20, 'x')), {});
    // The record counts as processed even though its conversion failed.
    EXPECT_EQ(runtime.processPromiseCompletions(0), 1u);
    removeEngineMemoryLimit();
    EXPECT_EQ(outcome("huge"), "rejected:out of memory");
    EXPECT_FALSE(exceptionPending());
}

// With the limit at the present usage, creation has no memory left and throws. The next successful
// creation must still get id 1, which shows that the failed attempt did not advance the counter.
TEST_F(PromiseBridge, PromiseCreationFailureUsesUpNoId) {
    limitEngineMemoryTo(engineMemoryInUse());
    EXPECT_THROW(runtime.createPendingPromise(nullptr), qjs::exception);
    removeEngineMemoryLimit();
    // Takes and frees whatever exception the failed creation left in the engine, so that it cannot
    // leak into the next call.
    JS_FreeValue(context(), JS_GetException(context()));
    uint64_t id = 0;
    runtime.createPendingPromise(&id);
    EXPECT_EQ(id, 1u);
}

// ---- rejections ----

TEST_F(PromiseBridge, FailedResultRejectsWithABareErrorCarryingTheCreationStack) {
    // An empty error text selects the default message; any other text is passed on unchanged, as
    // "disk full" shows.
    struct Case {
        std::string error;
        std::string message;
    };
    for (const Case& c : {Case{"", "Async operation failed"}, Case{"disk full", "disk full"}}) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(settleTracked(AsyncResult::failure(c.error)), "rejected:" + c.message);
        EXPECT_TRUE(holds("outcomes.settled.reason instanceof Error"));
        // getOwnPropertyNames also lists non-enumerable properties, so this pins down the complete
        // set: adding any property to the error breaks the test.
        EXPECT_EQ(eval("Object.getOwnPropertyNames(outcomes.settled.reason).sort().join()"),
                  "message,promiseCreationStack");
        EXPECT_EQ(eval("typeof outcomes.settled.reason.promiseCreationStack"), "string");
        // The in operator searches the prototype chain as well, so this rules out an inherited
        // stack, which the list of own names would not show.
        EXPECT_EQ(eval("'stack' in outcomes.settled.reason"), "false");
    }
}

// The stack has to come from the moment of creation. The rejection is issued from C++ after the
// script has returned, when startWork is no longer running, yet its name must appear in the
// reason.
TEST_F(PromiseBridge, CreationStackNamesTheScriptThatCreatedThePromise) {
    runtime.context().global().setProperty("createPending",
                                           qjs::newFunction(context(), "createPending", [this] {
                                               // Called from native code while startWork is on the
                                               // script stack, so the capture can see that frame.
                                               // The id is not needed here, and a null pointer is
                                               // accepted for it.
                                               return runtime.createPendingPromise(nullptr);
                                           }));
    eval("function startWork() { return createPending(); } track('p', startWork());");
    // Id 1 is the first promise of this engine; the fixture itself creates none.
    runtime.settlePendingPromise(1, AsyncResult::failure("boom"), {});
    ASSERT_EQ(outcome("p"), "rejected:boom");
    const std::string stack = eval("outcomes.p.reason.promiseCreationStack");
    EXPECT_NE(stack.find("<vorel-promise>"), std::string::npos) << stack;
    EXPECT_NE(stack.find("startWork"), std::string::npos) << stack;
}

TEST_F(PromiseBridge, CreationStackIsAttachedOnlyToObjectReasonsWhenCaptured) {
    struct Case {
        const char* name;
        const char* setup;
        const char* reason;
        const char* expected; // the reason's promiseCreationStack type, or its type
    };
    // Strings and numbers cannot carry the property, so they must arrive unchanged. The last two
    // rows replace Error so that the capture yields no text or throws; the reason then gets no
    // property at all rather than an empty string.
    const Case cases[] = {
        {"object reason", "", "({})", "string"},
        {"string reason", "", "'plain'", "undefined"},
        {"number reason", "", "42", "undefined"},
        {"empty capture", "globalThis.Error = function () { return {}; };", "({})", "undefined"},
        {"failed capture", "globalThis.Error = function () { throw 1; };", "({})", "undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows replace the global Error, so each one starts with a new engine to keep that from
        // reaching the next row.
        restartEngine();
        createTracked("before"); // the capture's code is ready before the setup
        eval(c.setup);
        const uint64_t id = createTracked("r");
        // In the "failed capture" row the replaced Error throws during creation. The promise must
        // be created regardless, and the thrown 1 must not stay pending in the engine.
        EXPECT_FALSE(exceptionPending());
        const qjs::Value reason = runtime.context().eval(c.reason, "<test>");
        EXPECT_TRUE(runtime.rejectPendingPromise(id, reason));
        EXPECT_TRUE(holds("outcomes.r.state === 'rejected'"));
        EXPECT_EQ(eval("typeof outcomes.r.reason === 'object' ? "
                       "typeof outcomes.r.reason.promiseCreationStack : 'undefined'"),
                  c.expected);
    }
}

// Both promises are pending at the same time, so this also shows that each id reaches its own
// promise. The string given as the reason is delivered as it is, not wrapped in an Error.
TEST_F(PromiseBridge, ResolveAndRejectHandTheValueThrough) {
    const uint64_t resolved = createTracked("resolved");
    const uint64_t rejected = createTracked("rejected");
    EXPECT_TRUE(runtime.resolvePendingPromise(resolved, qjs::newString(context(), "fine")));
    EXPECT_TRUE(runtime.rejectPendingPromise(rejected, qjs::newString(context(), "bad")));
    EXPECT_EQ(outcome("resolved"), "resolved:fine");
    EXPECT_EQ(outcome("rejected"), "rejected:bad");
}

// A value handed to resolve is treated as the promise's resolve function
// treats it: an object with a then function is followed, a then that cannot
// be read rejects, and a promise cannot be resolved with itself.
TEST_F(PromiseBridge, ResolvingWithAnObjectFollowsItsThen) {
    struct Case {
        const char* name;
        const char* value; // script expression; `self` is the promise being resolved
        const char* expected;
    };
    // A then that is not callable leaves the object an ordinary value. In the last row the value
    // is the very promise being settled, which would wait for itself forever if it were followed,
    // so it ends rejected.
    const Case cases[] = {
        {"plain object", "({ toString: () => 'plain' })", "resolved:plain"},
        {"then that is no function", "({ then: 5, toString: () => 'kept' })", "resolved:kept"},
        {"thenable", "({ then(ok) { ok('followed'); } })", "resolved:followed"},
        {"rejecting thenable", "({ then(ok, fail) { fail('refused'); } })", "rejected:refused"},
        {"resolved promise", "Promise.resolve('inner')", "resolved:inner"},
        {"rejected promise", "Promise.reject(new Error('inner failure'))",
         "rejected:inner failure"},
        {"then getter that throws", "({ get then() { throw new Error('no then'); } })",
         "rejected:no then"},
        {"itself", "self", "rejected:promise self resolution"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t id = 0;
        const qjs::Value promise = runtime.createPendingPromise(&id);
        track(c.name, promise);
        // Published anew for each row, because the "itself" expression must name the promise of
        // the current row.
        runtime.context().global().setProperty("self", promise);
        // The closing 0 becomes the script's result. Without it the result would be the assigned
        // object, and eval() would have to turn that into a string.
        eval(std::string("globalThis.resolution = ") + c.value + "; 0");
        const qjs::Value value = runtime.context().global().property("resolution");
        // True means that the id was pending and has been used up, not that the promise ends
        // resolved: rows that end rejected return true here as well.
        EXPECT_TRUE(runtime.resolvePendingPromise(id, value));
        runtime.processPendingJobsOnly();
        EXPECT_EQ(outcome(c.name), c.expected);
        EXPECT_FALSE(exceptionPending());
    }
    // Checked once for the whole table: no row may log an error, including the four that end
    // rejected.
    EXPECT_TRUE(log.errors().empty());
}

// Tries an id that has already been settled, zero, and an id that was never handed out. Each way
// of settling must return false and change nothing.
TEST_F(PromiseBridge, UnknownOrSettledIdsAreIgnoredSilently) {
    const uint64_t settled = createTracked("once");
    ASSERT_TRUE(runtime.resolvePendingPromise(settled, qjs::Value::undefined(context())));
    // A reason whose creation-stack setter records that script code ran.
    eval("globalThis.ran = false; globalThis.watcher = "
         "{ set promiseCreationStack(v) { ran = true; } };");
    // Attaching a creation stack to this object would run its setter. Since ran stays false, the
    // id must be looked up before the reason is touched.
    const qjs::Value watcher = runtime.context().global().property("watcher");
    for (const uint64_t id : {settled, uint64_t{0}, uint64_t{999}}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(runtime.resolvePendingPromise(id, watcher));
        EXPECT_FALSE(runtime.rejectPendingPromise(id, watcher));
        EXPECT_FALSE(runtime.settlePendingPromise(id, AsyncResult::success(1), {}));
        EXPECT_FALSE(runtime.settlePendingPromise(id, AsyncResult::failure("x"), {}));
    }
    EXPECT_EQ(outcome("once"), "resolved:undefined");
    EXPECT_EQ(eval("ran"), "false");
    // The recorder counts each reaction, so a second settlement that got through would show up as
    // 2.
    EXPECT_EQ(eval("outcomes.once.count"), "1");
    EXPECT_TRUE(log.errors().empty());
}

// ---- converters ----

TEST_F(PromiseBridge, ConverterBuildsTheResolveValue) {
    // Counts the conversions: two results are settled, one success and one failure, and the count
    // ends at 1 because a failure bypasses the converter and rejects with its own text.
    int calls = 0;
    const auto converter = [&](Scripting& owner, const AsyncResult& result) {
        ++calls;
        return qjs::newString(owner.contextHandle(),
                              "built from " + std::to_string(std::get<int32_t>(result.value)));
    };
    EXPECT_EQ(settleTracked(AsyncResult::success(int32_t{5}), converter), "resolved:built from 5");
    EXPECT_EQ(settleTracked(AsyncResult::failure("no"), converter), "rejected:no");
    EXPECT_EQ(calls, 1);
}

TEST_F(PromiseBridge, ConverterThatThrowsRejects) {
    struct Case {
        const char* name;
        std::function<void(JSContext*)> fail;
        const char* expected;
    };
    // A std::exception supplies the message, and an empty one falls back to the same default as a
    // failed result without text. Everything else, including a script exception, gets the fixed
    // conversion message, so "script side" does not reach the promise.
    const Case cases[] = {
        {"standard exception", [](JSContext*) { throw std::runtime_error("bad shape"); },
         "rejected:bad shape"},
        {"standard exception without text", [](JSContext*) { throw std::runtime_error(""); },
         "rejected:Async operation failed"},
        {"integer", [](JSContext*) { throw 7; }, "rejected:Async conversion failed"},
        {"script exception",
         [](JSContext* ctx) {
             // Sets the engine's pending exception before the C++ throw. The bridge therefore has
             // two things to deal with, and the exceptionPending() check below covers the engine's
             // part.
             JS_ThrowTypeError(ctx, "script side");
             throw qjs::exception(ctx);
         },
         "rejected:Async conversion failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto converter = [&](Scripting& owner, const AsyncResult&) -> qjs::Value {
            c.fail(owner.contextHandle());
            return {};
        };
        EXPECT_EQ(settleTracked(AsyncResult::success(), converter), c.expected);
        EXPECT_FALSE(exceptionPending());
    }
}

// ---- the completion queue ----

TEST_F(PromiseBridge, CompletionUsesTheHandlersConverter) {
    // In the queue the converter travels inside the shared handlers, whereas
    // settlePendingPromise() takes it as an argument. The result is the string 'converted', not
    // the queued 1, so the converter was really used.
    const uint64_t id = createTracked("c");
    auto handlers = std::make_shared<Scripting::AsyncHandlers>();
    handlers->converter = [](Scripting& owner, const AsyncResult&) {
        return qjs::newString(owner.contextHandle(), "converted");
    };
    runtime.enqueuePromiseCompletion(id, AsyncResult::success(int32_t{1}), handlers);
    EXPECT_EQ(runtime.processPromiseCompletions(0), 1u);
    EXPECT_EQ(outcome("c"), "resolved:converted");
}

// Once a completion callback is set, it alone decides how the promise settles, and it receives
// failures too: the failed result "two" ends as a resolved promise here.
TEST_F(PromiseBridge, CompletionCallbackSettlesInsteadOfTheBridge) {
    const uint64_t id = createTracked("c");
    auto handlers = std::make_shared<Scripting::AsyncHandlers>();
    // Throws so that any use of it would turn the outcome into a rejection and be noticed.
    handlers->converter = [](Scripting&, const AsyncResult&) -> qjs::Value {
        throw std::logic_error("the converter is not used on this path");
    };
    handlers->completion = [](Scripting& owner, uint64_t promiseId, const AsyncResult& result) {
        owner.resolvePendingPromise(promiseId,
                                    qjs::newString(owner.contextHandle(), "step " + result.error));
    };
    runtime.enqueuePromiseCompletion(id, AsyncResult::failure("two"), handlers);
    runtime.processPromiseCompletions(0);
    EXPECT_EQ(outcome("c"), "resolved:step two");
}

// The callback leaves without settling its promise. The drain has to catch the exception and
// reject that id, otherwise the promise would stay pending for good.
TEST_F(PromiseBridge, CompletionCallbackThatThrowsSettlesTheIdAsFailed) {
    struct Case {
        const char* name;
        std::function<void(JSContext*)> fail;
        const char* expected;
    };
    // The same split as for converters: the text of a std::exception is kept, and anything else
    // gets one fixed message, which differs from the converter's.
    const Case cases[] = {
        {"standard exception", [](JSContext*) { throw std::out_of_range("no window"); },
         "rejected:no window"},
        {"integer", [](JSContext*) { throw 3; }, "rejected:Async completion callback failed"},
        {"script exception",
         [](JSContext* ctx) {
             JS_ThrowRangeError(ctx, "script side");
             throw qjs::exception(ctx);
         },
         "rejected:Async completion callback failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t id = createTracked("c");
        auto handlers = std::make_shared<Scripting::AsyncHandlers>();
        handlers->completion = [&](Scripting& owner, uint64_t, const AsyncResult&) {
            c.fail(owner.contextHandle());
        };
        runtime.enqueuePromiseCompletion(id, AsyncResult::success(), handlers);
        runtime.processPromiseCompletions(0);
        EXPECT_EQ(outcome("c"), c.expected);
        EXPECT_FALSE(exceptionPending());
    }
}

// Zero means no maximum. The first record's callback appends a second one while the drain is
// running, and the same call handles both, hence 2. With a maximum of 2 and three records queued,
// a and b are taken in order and c waits for the next call.
TEST_F(PromiseBridge, DrainTakesRecordsAppendedMeanwhileAndHonoursItsMaximum) {
    const uint64_t chained = createTracked("chained");
    auto firstStep = std::make_shared<Scripting::AsyncHandlers>();
    // The first step posts the second for the same id, as a multi-step request does.
    firstStep->completion = [](Scripting& owner, uint64_t id, const AsyncResult&) {
        // Settles nothing itself, so the promise stays pending until this second record, which has
        // no handlers, is settled by the bridge with 2.
        owner.enqueuePromiseCompletion(id, AsyncResult::success(int32_t{2}), nullptr);
    };
    runtime.enqueuePromiseCompletion(chained, AsyncResult::success(), firstStep);
    EXPECT_EQ(runtime.processPromiseCompletions(0), 2u);
    EXPECT_EQ(outcome("chained"), "resolved:2");

    for (const char* name : {"a", "b", "c"}) {
        runtime.enqueuePromiseCompletion(createTracked(name), AsyncResult::success(), nullptr);
    }
    EXPECT_EQ(runtime.processPromiseCompletions(2), 2u);
    EXPECT_EQ(outcome("c"), "pending");
    EXPECT_EQ(runtime.processPromiseCompletions(0), 1u);
    EXPECT_EQ(outcome("c"), "resolved:undefined");
}

TEST_F(PromiseBridge, PromiseCompletionPostsOnlyOnce) {
    const uint64_t id = createTracked("once");
    const auto complete = runtime.promiseCompletion(id, nullptr);
    // Copies share the knowledge of whether a result was posted, so a call through either one uses
    // up both. Of the three calls below only the first queues a record.
    const auto copy = complete;
    complete(AsyncResult::success(int32_t{1}));
    copy(AsyncResult::success(int32_t{2}));
    complete(AsyncResult::failure("late"));
    EXPECT_EQ(runtime.processPromiseCompletions(0), 1u);
    EXPECT_EQ(outcome("once"), "resolved:1");
}

// Ids start again at 1 after a restart, so a late result from the old state could otherwise settle
// an unrelated new promise with the same id. The function must notice that its state is gone and
// queue nothing.
TEST_F(PromiseBridge, PromiseCompletionPostsNothingOnceTheStateIsCleared) {
    const auto complete = runtime.promiseCompletion(createTracked("old"), nullptr);
    restartEngine();
    complete(AsyncResult::success());
    EXPECT_EQ(runtime.processPromiseCompletions(0), 0u);
}

TEST_F(PromiseBridge, IdsStartAgainAtOneAfterARestart) {
    EXPECT_EQ(createTracked("a"), 1u);
    EXPECT_EQ(createTracked("b"), 2u);
    restartEngine();
    EXPECT_EQ(createTracked("a"), 1u);
}

// ---- with a real script thread ----

class PromiseBridgeThreaded : public RuntimeFixture {};

TEST_F(PromiseBridgeThreaded, CompletionAfterTheStopCleanUpHasNoEffect) {
    ASSERT_TRUE(start());
    // The engine belongs to the script thread while that runs, so the recorder, the promise and
    // its tracking are all set up there, and only the plain id comes back.
    const uint64_t id = onScriptThread([](Scripting& owner) {
        Vorel::Testing::evaluateHere(owner, Vorel::Testing::promiseOutcomeRecorder);
        uint64_t created = 0;
        owner.context().global().setProperty("p", owner.createPendingPromise(&created));
        Vorel::Testing::evaluateHere(owner, "track('p', p)");
        return created;
    });
    // Stopping rejects the promises that are still pending, so the id is already used up when the
    // result below arrives.
    runtime.stopScriptThread();
    EXPECT_EQ(Vorel::Testing::evaluateHere(runtime, "describeOutcome('p')"),
              "rejected:Runtime is closing");

    // No script thread runs now, so the test thread may take its role.
    runtime.enqueuePromiseCompletion(id, AsyncResult::success(int32_t{5}), nullptr);
    runtime.executePendingJobs();
    // The count is appended to the text: "closing1" means exactly one reaction ran, so the late
    // success neither replaced the rejection nor settled the promise again.
    EXPECT_EQ(Vorel::Testing::evaluateHere(runtime, "describeOutcome('p') + outcomes.p.count"),
              "rejected:Runtime is closing1");
}

} // namespace
