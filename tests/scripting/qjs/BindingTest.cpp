/*
 * Runs small scripts and direct native calls through the qjs wrappers and compares what comes
 * back, mostly as text. Native functions, values or modules are registered on the fixture's
 * context first, and scripts evaluated in that context then use them. A failure on either side
 * reaches C++ as a qjs::exception while the script's own exception stays pending in the engine.
 * The helpers thrownBy and takeException turn that pending exception into text, after which the
 * same context goes on to the next step. Other tests count references directly, to pin down who
 * owns a value.
 */
#include "scripting/qjs/Context.h"
#include "tests/scripting/ScriptTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class Binding : public ::testing::Test, public ScriptTestContext {};

// Reads the count from the header at the start of the engine's heap object. Pass only
// reference-counted values such as objects: a number or undefined has no pointer behind it.
int refCount(const qjs::Value& value) {
    return static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(value.get()))->ref_count;
}

class CallingRules : public Binding {
protected:
    // The parameter types of each lambda select the conversion under test, so changing int32_t to
    // double here changes what the table below must expect.
    void SetUp() override {
        defineGlobal("add", [](int32_t a, int32_t b) { return a + b; });
        defineGlobal("asUnsigned", [](uint32_t value) { return value; });
        defineGlobal("narrow", [](float value) { return value; });
        defineGlobal("wide", [](double value) { return value; });
        defineGlobal("flag", [](bool value) { return value; });
        defineGlobal("echo", [](std::string text) { return text; });
        defineGlobal("same", [](qjs::Value value) { return value; });
        defineGlobal("nothing", [] {});
        defineGlobal("failStandard", [] { throw std::runtime_error("disk on fire"); });
        // An int does not derive from std::exception and carries no message, so this reaches the
        // fallback text "Unknown error".
        defineGlobal("failOther", [] { throw 42; });
        // The engine's exception is raised first and the C++ one only signals that it is pending.
        // The script must therefore see the RangeError itself, not an InternalError wrapped around
        // it.
        defineGlobal("failScript", [this] {
            JS_ThrowRangeError(ctx(), "out of range here");
            throw qjs::exception(ctx());
        });
        // A raw function gets argc and argv as the engine passes them, so it has to check the
        // count itself. The 1 becomes the function's length but sets no upper limit: joinAll('x',
        // 1, true) joins all three.
        context.global().setProperty(
            "joinAll",
            qjs::newRawFunction(ctx(), "joinAll", 1,
                                [](JSContext* c, JSValueConst, int argc, JSValueConst* argv) {
                                    qjs::requireArguments(c, argc, 1);
                                    std::string joined;
                                    for (int i = 0; i < argc; ++i) {
                                        // borrow takes a reference of its own, so destroying the
                                        // wrapper leaves the caller's argument intact.
                                        joined += qjs::Value::borrow(c, argv[i]).toString();
                                    }
                                    // The engine takes ownership of the returned value. Without
                                    // release the temporary would free the string on the way out.
                                    return qjs::newString(c, joined).release();
                                }));
        // A probe logs its name when it is converted. Both hooks share one function, so conversion
        // to a number or to a string logs alike, and since the first hook already returns a
        // primitive, each conversion logs once.
        eval(R"(
            var order = [];
            function probe(name, value) {
                const note = () => { order.push(name); return value; };
                return { valueOf: note, toString: note };
            })");
    }
};

// Each result reads as type and text, or as "throws" and the exception. For example, add(-3.9,
// true) truncates to -3 and adds 1, giving -2; 2 ** 32 + 5 wraps to 5; and 1e40 exceeds the float
// range and becomes Infinity. In the rows using order, the names after the space are the arguments
// that were converted: nothing after it means the call failed before reaching a probe, and "a,b"
// means the third argument was ignored.
TEST_F(CallingRules, ConvertCountAndReportLikeTheEngine) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        // Integers by ToInt32.
        {"add(2, 3)", "Number:5"},
        {"add(3.9, '6')", "Number:9"},
        {"add(-3.9, true)", "Number:-2"},
        {"add(2 ** 32 + 5, undefined)", "Number:5"},
        {"add(NaN, Infinity)", "Number:0"},
        {"add(2147483647, 0)", "Number:2147483647"},
        {"asUnsigned(-1)", "Number:4294967295"},
        // Floating values by ToNumber, narrowed where the parameter is a float.
        {"wide(0.1)", "Number:0.1"},
        {"narrow(0.1)", "Number:0.10000000149011612"},
        {"narrow(1e40)", "Number:Infinity"},
        {"narrow(-1e300)", "Number:-Infinity"},
        // Results outside the int32 range stay doubles.
        {"wide(1e300)", "Number:1e+300"},
        {"wide(-(2 ** 31)) === -2147483648", "Boolean:true"},
        {"wide(2 ** 31)", "Number:2147483648"},
        {"Object.is(wide(-0), -0)", "Boolean:true"},
        {"wide('  2.5 ')", "Number:2.5"},
        {"wide(undefined)", "Number:NaN"},
        {"wide(null)", "Number:0"},
        {"wide([7])", "Number:7"},
        // Flags by ToBoolean.
        {"flag('')", "Boolean:false"},
        {"flag('0')", "Boolean:true"},
        {"flag(NaN)", "Boolean:false"},
        {"flag({})", "Boolean:true"},
        // Texts by ToString.
        {"echo('plain')", "String:plain"},
        {"echo(12.5)", "String:12.5"},
        {"echo(undefined)", "String:undefined"},
        {"echo({ toString() { return 'custom'; } })", "String:custom"},
        {"echo('h\\u00e9 \\u20ac \\u{1F600}') === 'h\\u00e9 \\u20ac \\u{1F600}'", "Boolean:true"},
        {"echo('a\\0b').length", "Number:3"},
        // Values pass through unchanged.
        {"(() => { const o = {}; return same(o) === o; })()", "Boolean:true"},
        // Counting: too few throws before any conversion, more are ignored.
        {"add(1)", "throws TypeError: Expected at least 2 arguments but received 1"},
        {"add()", "throws TypeError: Expected at least 2 arguments but received 0"},
        {"(order = [], describe(() => add(probe('a', 1))) + ' ' + order.join())",
         "String:throws TypeError: Expected at least 2 arguments but received 1 "},
        {"add(1, 2, 3)", "Number:3"},
        {"(order = [], add(probe('a', 1), probe('b', 2), probe('c', 3)), order.join())",
         "String:a,b"},
        {"joinAll()", "throws TypeError: Expected at least 1 arguments but received 0"},
        {"joinAll('x', 1, true)", "String:x1true"},
        // A throwing conversion passes its exception through; later ones do not run.
        {"echo(Symbol('s'))", "throws TypeError: cannot convert symbol to string"},
        {"add(Symbol('s'), 1)", "throws TypeError: cannot convert symbol to number"},
        {"(order = [], describe(() => add({ valueOf() { throw new RangeError('bad value'); } }, "
         "probe('b', 2))) + ' ' + order.join())",
         "String:throws RangeError: bad value "},
        // Results and failures of the native side.
        {"nothing()", "null:null"},
        {"nothing(1, 2)", "null:null"},
        {"failStandard()", "throws InternalError: disk on fire"},
        {"failOther()", "throws InternalError: Unknown error"},
        {"failScript()", "throws RangeError: out of range here"},
        // Functions look like the engine's own.
        {"add.name + '/' + add.length", "String:add/2"},
        {"nothing.name + '/' + nothing.length", "String:nothing/0"},
        {"joinAll.name + '/' + joinAll.length", "String:joinAll/1"},
        {"add.prototype", "undefined:undefined"},
        {"new add(1, 2)", "throws TypeError: not a constructor"},
    };
    // The rows share one context, so those that read order reset it first, and a row that throws
    // must leave nothing pending for the next. EXPECT lets the remaining rows run after a
    // mismatch, and the streamed expression names the row.
    for (const auto& c : cases) {
        EXPECT_EQ(describe(c.expression), c.expected) << c.expression;
    }
}

TEST_F(CallingRules, ScriptExceptionsAreCatchableAndLeaveTheContextUsable) {
    EXPECT_EQ(thrownBy("failStandard()"), "InternalError: disk on fire");
    EXPECT_EQ(thrownBy("failScript()"), "RangeError: out of range here");
    // An exception still pending from the two failures above could surface here in place of 42.
    EXPECT_EQ(eval("add(20, 22)").toString(), "42");
}

TEST_F(Binding, NativeBodyIsReleasedWithItsFunction) {
    auto token = std::make_shared<int>(0);
    // Taken before the move below, which leaves token empty and the lambda as the only strong
    // owner.
    const std::weak_ptr<int> watch = token;
    {
        const qjs::Value function =
            qjs::newFunction(ctx(), "holder", [token = std::move(token)] { return *token; });
        // The call shows that the captured integer is still alive while the function is.
        EXPECT_EQ(function.call().toString(), "0");
    }
    // A full collection also frees a body that only a garbage cycle would still hold, so the check
    // does not rest on reference counts alone.
    JS_RunGC(runtime.get());
    EXPECT_TRUE(watch.expired());
}

// When both wrappers go out of scope, the function and the holder keep only each other alive.
// Counting cannot free such a pair; the collector has to follow the function's data to find the
// cycle.
TEST_F(Binding, DataFunctionKeepsItsDataAndIsCollectedInACycle) {
    // The function's data refers to an object that refers back to the function.
    const qjs::Value holder = context.newObject();
    // data[0] is the holder. JS_GetPropertyStr returns a new reference, which passes to the engine
    // as the call's result.
    const qjs::Value function =
        qjs::newDataFunction(ctx(), "backRef", 0,
                             [](JSContext* c, JSValueConst, int, JSValueConst*, int,
                                JSValue* data) { return JS_GetPropertyStr(c, data[0], "tag"); },
                             {holder.get()});
    // Set after the function was made, so reading "held" shows that the data is the object itself,
    // looked up at call time.
    holder.setProperty("tag", qjs::newString(ctx(), "held"));
    holder.setProperty("self", function);
    EXPECT_EQ(function.call().toString(), "held");
    EXPECT_EQ(function.property("name").toString(), "backRef");
}

TEST_F(Binding, EvalThrowsWithTheExceptionPending) {
    EXPECT_EQ(thrownBy("throw new TypeError('plain')"), "TypeError: plain");
    // This fails while parsing, before any code runs, yet must arrive the same way as an exception
    // thrown at run time.
    EXPECT_EQ(thrownBy("let = ;"), "SyntaxError: unexpected token in expression: ';'");
    EXPECT_EQ(eval("1 + 1").toString(), "2");
}

TEST_F(Binding, ValueCopiesAndMovesKeepExactReferenceCounts) {
    qjs::Value original = context.newObject();
    // Counts are compared with this starting value, so the test does not depend on how many
    // references a new object has.
    const int base = refCount(original);
    {
        qjs::Value copy(original);
        EXPECT_EQ(refCount(original), base + 1);
        // A move hands over the reference: the count stays at base + 1 and the source becomes
        // undefined, with nothing left to free.
        qjs::Value moved(std::move(copy));
        EXPECT_EQ(refCount(original), base + 1);
        EXPECT_TRUE(copy.isUndefined()); // NOLINT(bugprone-use-after-move)
        // Starts out with an object of its own, which the copy assignment has to let go before it
        // holds the original.
        qjs::Value assigned = context.newObject();
        assigned = moved;
        EXPECT_EQ(refCount(original), base + 2);
        // The target already refers to the same object. Its old reference must go at once, taking
        // the count from base + 2 to base + 1; merely swapping the two would leave it at base + 2.
        assigned = std::move(moved);
        EXPECT_EQ(refCount(original), base + 1);
        // Self-assignment has to come out even, with as many references taken as dropped.
        const qjs::Value& alias = assigned;
        assigned = alias;
        EXPECT_EQ(refCount(original), base + 1);
    }
    EXPECT_EQ(refCount(original), base);
    // From here the raw value carries the reference, and someone must adopt or free it. The
    // constructor below adopts it without adding one, so the count is still base.
    JSValue released = original.release();
    EXPECT_TRUE(original.isUndefined());
    const qjs::Value retaken(ctx(), released);
    EXPECT_EQ(refCount(retaken), base);
    {
        const qjs::Value borrowed = qjs::Value::borrow(ctx(), retaken.get());
        EXPECT_EQ(refCount(retaken), base + 1);
        // dup returns a raw value with an extra reference that the caller owns. Without this free
        // the last check would find base + 1.
        JS_FreeValue(ctx(), borrowed.dup());
    }
    EXPECT_EQ(refCount(retaken), base);
}

// With no context there is no engine handle to count references with, so copying, assigning and
// destroying such values must do without one.
TEST_F(Binding, DefaultValuesNeedNoContext) {
    qjs::Value empty;
    qjs::Value copy(empty);
    copy = qjs::Value();
    EXPECT_TRUE(empty.isUndefined());
    EXPECT_FALSE(empty.isFunction());
    EXPECT_FALSE(empty.isError());
}

TEST_F(Binding, SameAsComparesIdentity) {
    // Stored on globalThis so that a separate evaluation can fetch the same object through another
    // wrapper.
    const qjs::Value object = eval("globalThis.shared = {}; shared");
    const qjs::Value again = eval("shared");
    const qjs::Value lookalike = eval("({})");
    EXPECT_TRUE(object.sameAs(again));
    EXPECT_TRUE(object.sameAs(object));
    EXPECT_FALSE(object.sameAs(lookalike));
    const qjs::Value function = eval("globalThis.f = () => 1; f");
    EXPECT_TRUE(function.sameAs(eval("f")));
    EXPECT_FALSE(function.sameAs(eval("() => 1")));
    EXPECT_TRUE(eval("7").sameAs(eval("3 + 4")));
    EXPECT_FALSE(eval("7").sameAs(eval("8")));
    // In the engine 0 and false have the same payload and differ only in their tag, as do null and
    // undefined below, so the comparison must include the tag.
    EXPECT_FALSE(eval("0").sameAs(eval("false")));
    EXPECT_FALSE(eval("null").sameAs(eval("undefined")));
    EXPECT_TRUE(eval("undefined").sameAs(qjs::Value::undefined(ctx())));
}

TEST_F(Binding, TextsKeepNulBytesBothWays) {
    // The explicit length keeps both NUL bytes; built from the pointer alone, the string would end
    // after "a".
    const std::string withNul("a\0b\0", 4);
    EXPECT_EQ(eval("'a\\0b\\0'").toString(), withNul);
    context.global().setProperty("text", qjs::newString(ctx(), withNul));
    // Checked inside the script, so an error in newString cannot be hidden by a matching one in
    // toString.
    EXPECT_EQ(eval("text.length === 4 && text.charCodeAt(1) === 0 && text[2] === 'b'").toString(),
              "true");
    // The script stores U+1F600 as two surrogates. They must come out as one four-byte UTF-8
    // sequence, not as two sequences of three bytes.
    EXPECT_EQ(eval("'\\u{1F600}\\u00e9'").toString(), "\xF0\x9F\x98\x80\xC3\xA9");
}

TEST_F(Binding, ToStringAndPropertyAccessThrowWhenTheScriptThrows) {
    const qjs::Value symbol = eval("Symbol('s')");
    EXPECT_THROW(symbol.toString(), qjs::exception);
    // Taking the exception clears the way for the next step; each failure below is followed by the
    // same call.
    EXPECT_EQ(takeException(), "TypeError: cannot convert symbol to string");
    const qjs::Value object = eval(R"(({
        get broken() { throw new Error('getter'); },
        set broken(v) { throw new Error('setter'); },
    }))");
    EXPECT_THROW(object.property("broken"), qjs::exception);
    EXPECT_EQ(takeException(), "Error: getter");
    // The setter's exception has to be noticed although an assignment has no result to inspect.
    EXPECT_THROW(object.setProperty("broken", qjs::Value::null(ctx())), qjs::exception);
    EXPECT_EQ(takeException(), "Error: setter");
    object.setProperty("plain", qjs::newString(ctx(), "set"));
    EXPECT_EQ(object.property("plain").toString(), "set");
}

// The second pass reads through the names the first one kept.
TEST_F(Binding, NamedPropertiesReadWhatTheEngineReads) {
    const qjs::Value object = eval(R"(({
        plain: 1,
        get computed() { return 'got'; },
        get broken() { throw new Error('getter'); },
    }))");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(qjs::namedProperty(ctx(), object.get(), "plain").toString(), "1");
        EXPECT_EQ(qjs::namedProperty(ctx(), object.get(), "computed").toString(), "got");
        // A missing property reads as undefined and does not throw, unlike the failing getter
        // below.
        EXPECT_TRUE(qjs::namedProperty(ctx(), object.get(), "noScriptNamesThis").isUndefined());
        EXPECT_THROW(qjs::namedProperty(ctx(), object.get(), "broken"), qjs::exception);
        EXPECT_EQ(takeException(), "Error: getter");
    }
    // The std::string keeps its text at another address than the literal, so equal atoms show that
    // names are matched by content.
    EXPECT_EQ(context.atom("noScriptNamesThis"), context.atom(std::string("noScriptNamesThis")));
}

TEST_F(Binding, CallPassesArgumentsWithThisUndefined) {
    // Strict mode matters: a sloppy function would replace an undefined this with the global
    // object.
    const qjs::Value strictThis = eval("(function () { 'use strict'; return this; })");
    EXPECT_TRUE(strictThis.call().isUndefined());
    const qjs::Value joined = eval("(function (a, b) { 'use strict'; return `${a}-${b}`; })");
    EXPECT_EQ(joined.call(qjs::newString(ctx(), "x"), qjs::Value::null(ctx())).toString(),
              "x-null");
    // Small integers are not reference counted, so the array needs no cleanup. With one argument
    // passed, b is undefined.
    JSValueConst argv[] = {JS_NewInt32(ctx(), 4)};
    EXPECT_EQ(joined.callWith(1, argv).toString(), "4-undefined");
    // The parentheses make {} an object and not an empty block. Calling it must fail like a script
    // call would.
    EXPECT_THROW(eval("({})").call(), qjs::exception);
    EXPECT_EQ(takeException(), "TypeError: not a function");
    EXPECT_THROW(eval("() => { throw new Error('inside'); }").call(), qjs::exception);
    EXPECT_EQ(takeException(), "Error: inside");
}

TEST_F(Binding, AddedModulesCanBeImported) {
    context.addModule("Test/Maths")
        .function("add", [](int32_t a, int32_t b) { return a + b; })
        .function("fail", [] { throw std::runtime_error("module failure"); })
        .add("answer", qjs::Value(ctx(), JS_NewInt32(ctx(), 42)));
    // A module's top-level names are private to it, so results leave through globalThis for the
    // later evaluation to read. The sum is 42 + 1 = 43.
    eval(R"(
        import { add, answer, fail } from "Test/Maths";
        import * as all from "Test/Maths";
        globalThis.sum = add(answer, 1);
        globalThis.exported = Object.keys(all).sort().join();
        try { fail(); } catch (e) { globalThis.failure = e.message; }
    )",
         JS_EVAL_TYPE_MODULE);
    EXPECT_EQ(eval("`${sum} ${exported} ${failure}`").toString(),
              "43 add,answer,fail module failure");
    // A missing export is found while linking, before the module's body runs.
    EXPECT_EQ(thrownBy("import { missing } from 'Test/Maths';", JS_EVAL_TYPE_MODULE),
              "SyntaxError: Could not find export 'missing' in module 'Test/Maths'");
}

TEST_F(Binding, ModuleLoaderReceivesUnknownImports) {
    std::vector<std::string> requested;
    // The lambda refers to the local vector, so no import may reach the loader after this test
    // returns.
    context.moduleLoader = [&](JSContext* c, const char* name) -> JSModuleDef* {
        requested.emplace_back(name);
        // Two ways to fail: a standard exception is turned into an InternalError, while the
        // SyntaxError raised through the engine below keeps its type.
        if (std::string(name) == "Test/Broken") {
            throw std::runtime_error("cannot read Test/Broken");
        }
        if (std::string(name) == "Test/Script") {
            JS_ThrowSyntaxError(c, "bad script module");
            throw qjs::exception(c);
        }
        // Registers the module at the moment it is asked for and returns its definition, so the
        // pending import can link against it.
        return context.addModule(name)
            .function("name", [module = std::string(name)] { return module; })
            .get();
    };
    context.addModule("Test/Known").add("value", qjs::Value::null(ctx()));
    eval(R"(
        import { value } from "Test/Known";
        import { name } from "Test/OnDemand";
        import { name as again } from "Test/OnDemand";
        globalThis.loaded = name() + " " + again() + " " + value;
    )",
         JS_EVAL_TYPE_MODULE);
    EXPECT_EQ(eval("loaded").toString(), "Test/OnDemand Test/OnDemand null");
    EXPECT_EQ(thrownBy("import 'Test/Broken';", JS_EVAL_TYPE_MODULE),
              "InternalError: cannot read Test/Broken");
    EXPECT_EQ(thrownBy("import 'Test/Script';", JS_EVAL_TYPE_MODULE),
              "SyntaxError: bad script module");
    // Test/Known is absent because registered modules are found without the loader, and
    // Test/OnDemand appears once although it is imported twice.
    EXPECT_EQ(requested, (std::vector<std::string>{"Test/OnDemand", "Test/Broken", "Test/Script"}));
}

TEST_F(Binding, ImportsFailWithoutALoader) {
    EXPECT_EQ(thrownBy("import 'Test/Nowhere';", JS_EVAL_TYPE_MODULE),
              "ReferenceError: could not load module 'Test/Nowhere'");
}

TEST_F(Binding, ContextIsFoundFromItsHandle) {
    EXPECT_EQ(&qjs::Context::from(ctx()), &context);
    // Both contexts share one runtime, so the lookup must go by context handle; going by runtime
    // would confuse the two.
    qjs::Context second(runtime);
    EXPECT_EQ(&qjs::Context::from(second.get()), &second);
}

} // namespace
