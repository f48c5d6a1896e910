/*
 * Checks the methods that installLanguageLevel adds to a script context: at, findLast,
 * findLastIndex and Object.hasOwn. Most tests are tables that pair a script expression with the
 * text describe should give for it, and expectAll runs them row by row. The fixture first defines
 * global script helpers, then installs the methods, so the expressions can use both. The last test
 * works on a bare context, because it has to define functions of its own before the installation.
 */
#include "scripting/LanguageLevel.h"

#include "tests/scripting/ScriptTestContext.h"

#include <gtest/gtest.h>

namespace {

// The expected text is the type name and the value, as in "Number:3", or "throws" with the error's
// type and message. Both members point to string literals, so a table can be copied or passed on
// without owning anything.
struct Case {
    const char* expression;
    const char* expected;
};

// The script context is a base of the fixture, and GoogleTest builds a new fixture for each test,
// so globals changed by one test don't reach the next. The rows of one table do share a context.
class LanguageLevel : public ::testing::Test, public ScriptTestContext {
protected:
    void SetUp() override {
        // Lets an expression detach a buffer at a chosen moment, even in the middle of a call
        // while an index is being converted.
        defineGlobal("detach",
                     [this](qjs::Value buffer) { JS_DetachArrayBuffer(ctx(), buffer.get()); });
        // Declared with var, the helpers become global properties that later evaluations can see.
        // The prototype shared by the typed arrays has no global name, so it is reached through
        // Uint8Array. flags lists the attributes that are set, in a fixed order: a writable,
        // configurable but not enumerable method gives "writable,configurable".
        eval(R"(
            var order = [];
            var typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
            function flags(target, key) {
                const d = Object.getOwnPropertyDescriptor(target, key);
                return ["writable", "enumerable", "configurable"].filter(f => d[f]).join();
            })");
        Vorel::installLanguageLevel(context);
    }

    // Rows are checked with EXPECT, so one wrong row doesn't hide the ones after it, and the
    // expression is printed to tell which row failed.
    void expectAll(const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) {
            EXPECT_EQ(describe(c->expression), c->expected) << c->expression;
        }
    }
    // Takes the row count from the array's type, so a table can grow without a number to keep in
    // step. The call inside has two arguments and therefore picks the pointer overload above.
    template <std::size_t N>
    void expectAll(const Case (&cases)[N]) {
        expectAll(cases, cases + N);
    }
};

// The index is cut toward zero, then a negative one counts from the length: -1.7 becomes -1, then
// 3 - 1 = 2, which holds 3. -0.5, NaN and a missing index all become 0. 2 ** 32 + 1 must stay out
// of range; cut to 32 bits it would be 1 and find an element. A length of 2 ** 60 is limited to 2
// ** 53 - 1, so -1 reads index 2 ** 53 - 2.
TEST_F(LanguageLevel, ArrayAtCountsFromEitherEnd) {
    const Case cases[] = {
        {"[1, 2, 3].at(0)", "Number:1"},
        {"[1, 2, 3].at(2)", "Number:3"},
        {"[1, 2, 3].at(-1)", "Number:3"},
        {"[1, 2, 3].at(-3)", "Number:1"},
        {"[1, 2, 3].at(3)", "undefined:undefined"},
        {"[1, 2, 3].at(-4)", "undefined:undefined"},
        {"[1, 2, 3].at(1.7)", "Number:2"},
        {"[1, 2, 3].at(-1.7)", "Number:3"},
        {"[1, 2, 3].at(-0.5)", "Number:1"},
        {"[1, 2, 3].at(NaN)", "Number:1"},
        {"[1, 2, 3].at()", "Number:1"},
        {"[1, 2, 3].at(null)", "Number:1"},
        {"[1, 2, 3].at('2')", "Number:3"},
        {"[1, 2, 3].at(' -2 ')", "Number:2"},
        {"[1, 2, 3].at(Infinity)", "undefined:undefined"},
        {"[1, 2, 3].at(-Infinity)", "undefined:undefined"},
        {"[1, 2, 3].at(2 ** 32 + 1)", "undefined:undefined"},
        {"[1, 2, 3].at(-(2 ** 53))", "undefined:undefined"},
        {"[].at(0)", "undefined:undefined"},
        {"[, 'b'].at(0)", "undefined:undefined"},
        {"[[1], 'x'].at(-2).length", "Number:1"},
        // Generic over array-likes, with the length by ToLength.
        {"Array.prototype.at.call({ length: 2, 0: 'a', 1: 'b' }, -1)", "String:b"},
        {"Array.prototype.at.call({ length: '2', 1: 'b' }, 1)", "String:b"},
        {"Array.prototype.at.call({ length: 1.9, 0: 'a' }, -1)", "String:a"},
        {"Array.prototype.at.call({ length: -5, 0: 'a' }, 0)", "undefined:undefined"},
        {"Array.prototype.at.call({ 0: 'a' }, 0)", "undefined:undefined"},
        {"Array.prototype.at.call({ length: 2 ** 60, [2 ** 53 - 2]: 'last' }, -1)", "String:last"},
        {"Array.prototype.at.call('abc', -1)", "String:c"},
        {"Array.prototype.at.call(5, 0)", "undefined:undefined"},
        {"Array.prototype.at.call(null, 0)", "throws TypeError: cannot convert to object"},
        {"Array.prototype.at.call(undefined, 0)", "throws TypeError: cannot convert to object"},
        // The length is read before the index converts; a throwing index stops the call.
        {"(order = [], Array.prototype.at.call({ get length() { order.push('length'); return 1; } "
         "}, { valueOf() { order.push('index'); return 0; } }), order.join())",
         "String:length,index"},
        {"[1].at({ valueOf() { throw new RangeError('index'); } })", "throws RangeError: index"},
        {"[1].at(Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"[1].at(1n)", "throws TypeError: cannot convert bigint to number"},
        // Elements are read with the ordinary property lookup.
        {"Array.prototype.at.call({ length: 1, get 0() { return 'got'; } }, 0)", "String:got"},
        {"(() => { class List extends Array {} return List.of(4, 5).at(-1); })()", "Number:5"},
    };
    // Rows that record calls begin by assigning a new array to order, so they don't depend on the
    // rows before them.
    expectAll(cases);
}

// The index follows the same rules as for arrays: -2 on "12345" is index 3, which holds "4". The
// emoji U+1F600 is stored as the units 55357 and 56832, and either can be returned alone. The rows
// with a NUL or a lone surrogate compare inside the script and expect a Boolean, since the
// expected text is a C string that would end at the NUL. In "ythis,index" the result "y" is
// followed by the recorded order.
TEST_F(LanguageLevel, StringAtReturnsOneCodeUnit) {
    const Case cases[] = {
        {"'abc'.at(0)", "String:a"},
        {"'abc'.at(-1)", "String:c"},
        {"'abc'.at(1.9)", "String:b"},
        {"'abc'.at(3)", "undefined:undefined"},
        {"'abc'.at(-4)", "undefined:undefined"},
        {"'abc'.at(NaN)", "String:a"},
        {"'abc'.at(-Infinity)", "undefined:undefined"},
        {"''.at(0)", "undefined:undefined"},
        {"'a\\0b'.at(1) === '\\0'", "Boolean:true"},
        // A surrogate pair is two code units; each comes alone.
        {"'\\u{1F600}'.at(0).length", "Number:1"},
        {"'\\u{1F600}'.at(0).charCodeAt(0)", "Number:55357"},
        {"'\\u{1F600}'.at(-1).charCodeAt(0)", "Number:56832"},
        {"'x\\u{1F600}'.at(1) === '\\uD83D'", "Boolean:true"},
        {"'\\u00e9t\\u00e9'.at(-1) === '\\u00e9'", "Boolean:true"},
        // `this` by ToString, before the index converts.
        {"String.prototype.at.call(12345, -2)", "String:4"},
        {"String.prototype.at.call(true, 0)", "String:t"},
        {"(order = [], String.prototype.at.call({ toString() { order.push('this'); return 'xyz'; } "
         "}, { valueOf() { order.push('index'); return 1; } }) + order.join())",
         "String:ythis,index"},
        {"String.prototype.at.call(null, 0)", "throws TypeError: null or undefined are forbidden"},
        {"String.prototype.at.call(undefined)",
         "throws TypeError: null or undefined are forbidden"},
        {"String.prototype.at.call(Symbol(), 0)",
         "throws TypeError: cannot convert symbol to string"},
        {"'abc'.at({ valueOf() { throw new RangeError('index'); } })", "throws RangeError: index"},
        // A changed String.prototype does not change what a string holds.
        {"(() => { Object.defineProperty(String.prototype, '0', { get() { return 'p'; }, "
         "configurable: true }); try { return 'abc'.at(0); } finally { delete "
         "String.prototype[0]; } })()",
         "String:a"},
    };
    expectAll(cases);
}

// One function on the common parent prototype serves all element types, so a subclass prototype
// must not have its own. Indexes are relative to the view: subarray(1, 3) holds 2 and 3, and -1
// finds the 3. A buffer detached before the call throws. If it is detached while the index
// converts, the old length 2 still turns -1 into index 1, but nothing is left there to read and
// the result is undefined.
TEST_F(LanguageLevel, TypedArrayAtIsSharedByAllTypedArrays) {
    const Case cases[] = {
        {"new Uint8Array([1, 2, 3]).at(-1)", "Number:3"},
        {"new Uint8Array([1, 2, 3]).at(0)", "Number:1"},
        {"new Uint8Array([1, 2, 3]).at(3)", "undefined:undefined"},
        {"new Uint8Array([1, 2, 3]).at(-4)", "undefined:undefined"},
        {"new Int16Array([-7, 8]).at(-2.9)", "Number:-7"},
        {"new Float64Array([0.5, 1.5]).at(NaN)", "Number:0.5"},
        {"new Float32Array([0.1]).at(0)", "Number:0.10000000149011612"},
        {"new BigInt64Array([5n, -6n]).at(-1)", "BigInt:-6"},
        {"new Uint8Array([1, 2, 3, 4]).subarray(1, 3).at(-1)", "Number:3"},
        {"new Uint8Array(0).at(0)", "undefined:undefined"},
        {"Uint8Array.prototype.at === Float64Array.prototype.at", "Boolean:true"},
        {"Object.hasOwn(typedArrayPrototype, 'at')", "Boolean:true"},
        {"Object.hasOwn(Uint8Array.prototype, 'at')", "Boolean:false"},
        // Only typed arrays on a live buffer.
        {"typedArrayPrototype.at.call([1, 2], 0)", "throws TypeError: not a TypedArray"},
        {"typedArrayPrototype.at.call(new DataView(new ArrayBuffer(1)), 0)",
         "throws TypeError: not a TypedArray"},
        {"typedArrayPrototype.at.call(undefined, 0)", "throws TypeError: not a TypedArray"},
        {"(() => { const a = new Uint8Array(4); detach(a.buffer); return a.at(0); })()",
         "throws TypeError: ArrayBuffer is detached"},
        // The length counts as it was before the index converted.
        {"(() => { const a = new Uint8Array([9, 8]); return a.at({ valueOf() { "
         "detach(a.buffer); return -1; } }); })()",
         "undefined:undefined"},
        {"new Uint8Array(1).at({ valueOf() { throw new RangeError('index'); } })",
         "throws RangeError: index"},
    };
    expectAll(cases);
}

// The callback runs from the last index down and the first truthy answer ends the search: for [1,
// 2, 3, 4] and n % 2, 4 gives 0 and 3 gives 1, so the value is 3 and the index 2. Without a match
// the results are undefined and -1. The callback that records its arguments returns nothing, so
// the search goes on through the hole at index 0. In the row that pushes, the new elements land at
// index 3 and above and are not visited.
TEST_F(LanguageLevel, FindLastSearchesFromTheEnd) {
    const Case cases[] = {
        {"[1, 2, 3, 4].findLast(n => n % 2)", "Number:3"},
        {"[1, 2, 3, 4].findLastIndex(n => n % 2)", "Number:2"},
        {"[1, 2].findLast(n => n > 5)", "undefined:undefined"},
        {"[1, 2].findLastIndex(n => n > 5)", "Number:-1"},
        {"[].findLastIndex(() => true)", "Number:-1"},
        // Every index is visited, holes included, with (element, index, object) and thisArg.
        {"(order = [], [, 'b'].findLast(function (e, i, o) { order.push(`${e}@${i}:${o.length}:"
         "${this.tag}`); }, { tag: 't' }), order.join())",
         "String:b@1:2:t,undefined@0:2:t"},
        // The length is read once; later changes are seen only by index.
        {"(() => { const a = [1, 2, 3]; return a.findLastIndex((e, i) => { a.push(9); return e "
         "=== 1; }); })()",
         "Number:0"},
        {"Array.prototype.findLast.call({ length: 2, 0: 'a', 1: 'b' }, e => e === 'a')",
         "String:a"},
        {"Array.prototype.findLast.call('abc', c => c < 'c')", "String:b"},
        {"Array.prototype.findLast.call(null, () => true)",
         "throws TypeError: cannot convert to object"},
        {"[1].findLast()", "throws TypeError: not a function"},
        {"[1].findLastIndex({})", "throws TypeError: not a function"},
        {"[1, 2].findLast(() => { throw new RangeError('stop'); })", "throws RangeError: stop"},
        // The typed arrays share one pair, for live buffers only.
        {"new Int8Array([5, -3, 7, -1]).findLast(n => n < 0)", "Number:-1"},
        {"new Float64Array([0.5, 1.5]).findLastIndex(n => n < 1)", "Number:0"},
        {"new BigInt64Array([5n, 6n]).findLast(n => n === 5n)", "BigInt:5"},
        {"Uint8Array.prototype.findLast === Float32Array.prototype.findLast && "
         "Object.hasOwn(typedArrayPrototype, 'findLastIndex')",
         "Boolean:true"},
        {"typedArrayPrototype.findLast.call([1], () => true)",
         "throws TypeError: not a TypedArray"},
        {"(() => { const a = new Uint8Array(2); detach(a.buffer); return a.findLastIndex(() => "
         "true); })()",
         "throws TypeError: ArrayBuffer is detached"},
    };
    expectAll(cases);
}

// The check must not go through the object's own hasOwnProperty, which an object may replace or,
// with a null prototype, lack. Keys convert as in a property access: 0 and '0' are the same key,
// and a missing key becomes "undefined". Two symbols made by separate calls are different keys. A
// string converts to an object that owns its indexes and its length, so 'abc' has 1 but not 3.
TEST_F(LanguageLevel, HasOwnTellsOwnFromInherited) {
    const Case cases[] = {
        {"Object.hasOwn({ a: 1 }, 'a')", "Boolean:true"},
        {"Object.hasOwn({ a: undefined }, 'a')", "Boolean:true"},
        {"Object.hasOwn({}, 'toString')", "Boolean:false"},
        {"Object.hasOwn(Object.create({ a: 1 }), 'a')", "Boolean:false"},
        {"Object.hasOwn(Object.create(null), 'a')", "Boolean:false"},
        {"Object.hasOwn(Object.defineProperty({}, 'hidden', { value: 1 }), 'hidden')",
         "Boolean:true"},
        {"Object.hasOwn({ hasOwnProperty() { return true; } }, 'other')", "Boolean:false"},
        {"Object.hasOwn([7], 0)", "Boolean:true"},
        {"Object.hasOwn([7], '0')", "Boolean:true"},
        {"Object.hasOwn([7], 1)", "Boolean:false"},
        {"Object.hasOwn([7], 'length')", "Boolean:true"},
        {"Object.hasOwn({ 1.5: true }, 1.5)", "Boolean:true"},
        {"Object.hasOwn({ undefined: true })", "Boolean:true"},
        {"(() => { const s = Symbol(); return Object.hasOwn({ [s]: 1 }, s); })()", "Boolean:true"},
        {"Object.hasOwn({ [Symbol()]: 1 }, Symbol())", "Boolean:false"},
        // Primitives are converted to objects first.
        {"Object.hasOwn('abc', 1)", "Boolean:true"},
        {"Object.hasOwn('abc', 'length')", "Boolean:true"},
        {"Object.hasOwn('abc', 3)", "Boolean:false"},
        {"Object.hasOwn(5, 'toFixed')", "Boolean:false"},
        {"Object.hasOwn(null, 'a')", "throws TypeError: cannot convert to object"},
        {"Object.hasOwn(undefined, 'a')", "throws TypeError: cannot convert to object"},
        {"Object.hasOwn()", "throws TypeError: cannot convert to object"},
        // The object converts before the key; the key's conversion may throw.
        {"Object.hasOwn(null, { toString() { throw new RangeError('key'); } })",
         "throws TypeError: cannot convert to object"},
        {"Object.hasOwn({}, { toString() { throw new RangeError('key'); } })",
         "throws RangeError: key"},
        {"Object.hasOwn({ k: 1 }, { toString() { return 'k'; } })", "Boolean:true"},
        // A proxy is asked through its own-property trap.
        {"(order = [], Object.hasOwn(new Proxy({}, { getOwnPropertyDescriptor(t, k) { "
         "order.push(k); return undefined; } }), 'p'), order.join())",
         "String:p"},
        {"Object.hasOwn(new Proxy({}, { getOwnPropertyDescriptor() { throw new "
         "RangeError('trap'); } }), 'p')",
         "throws RangeError: trap"},
    };
    expectAll(cases);
}

// Scripts should not be able to tell these methods from the engine's own. They are not enumerable,
// so Object.keys and for-in loops over arrays don't show them; they have no prototype property and
// can't be called with new. The length property gives the declared parameters, 1 for at and 2 for
// hasOwn. An entry in Symbol.unscopables keeps a variable named at usable inside a with statement
// over an array.
TEST_F(LanguageLevel, MethodsLookLikeBuiltIns) {
    const Case cases[] = {
        {"flags(Array.prototype, 'at')", "String:writable,configurable"},
        {"flags(String.prototype, 'at')", "String:writable,configurable"},
        {"flags(typedArrayPrototype, 'at')", "String:writable,configurable"},
        {"flags(Object, 'hasOwn')", "String:writable,configurable"},
        {"[[].at, ''.at, typedArrayPrototype.at, Object.hasOwn].map(f => `${f.name}/${f.length}`)"
         ".join()",
         "String:at/1,at/1,at/1,hasOwn/2"},
        {"flags([].at, 'name') + ' ' + flags([].at, 'length')", "String:configurable configurable"},
        {"flags(Object.hasOwn, 'length')", "String:configurable"},
        {"Object.hasOwn([].at, 'prototype') || Object.hasOwn(Object.hasOwn, 'prototype')",
         "Boolean:false"},
        {"new [].at(0)", "throws TypeError: not a constructor"},
        {"new Object.hasOwn({}, 'a')", "throws TypeError: not a constructor"},
        {"Object.getPrototypeOf(Object.hasOwn) === Function.prototype", "Boolean:true"},
        {"String(''.at).includes('[native code]')", "Boolean:true"},
        {"Object.keys(Array.prototype).length + Object.keys(Object).length", "Number:0"},
        {"Array.prototype[Symbol.unscopables].at", "Boolean:true"},
        {"['findLast', 'findLastIndex'].map(n => `${flags(Array.prototype, n)}/${"
         "flags(typedArrayPrototype, n)}/${[][n].length}/${"
         "Array.prototype[Symbol.unscopables][n]}`).join()",
         "String:writable,configurable/writable,configurable/1/true,"
         "writable,configurable/writable,configurable/1/true"},
        {"Object.getOwnPropertyNames(Array.prototype).filter(n => n === 'at').length", "Number:1"},
    };
    expectAll(cases);
}

// Each row replaces a global, calls the methods and restores it in a finally block, because the
// next row runs in the same context. A throwing valueOf shows that turning 5 into an object
// doesn't call it, and a null global Object shows that the name isn't looked up during the call.
TEST_F(LanguageLevel, MethodsDoNotDependOnChangeableGlobals) {
    const Case cases[] = {
        {"(() => { const saved = Object.prototype.valueOf; Object.prototype.valueOf = () => { "
         "throw new Error('replaced'); }; try { return [1, 2].at(-1) + ' ' + Object.hasOwn(5, "
         "'x'); } finally { Object.prototype.valueOf = saved; } })()",
         "String:2 false"},
        {"(() => { const saved = Object; globalThis.Object = null; try { return "
         "saved.hasOwn([1], 0); } finally { globalThis.Object = saved; } })()",
         "Boolean:true"},
    };
    expectAll(cases);
}

TEST_F(LanguageLevel, InstallingAgainKeepsTheFunctions) {
    // The fixture has already installed the methods once, so these are the functions the second
    // installation must leave in place.
    eval("var before = [[].at, ''.at, typedArrayPrototype.at, Object.hasOwn];");
    Vorel::installLanguageLevel(context);
    EXPECT_EQ(describe("[].at === before[0] && ''.at === before[1] && "
                       "typedArrayPrototype.at === before[2] && Object.hasOwn === before[3]"),
              "Boolean:true");
    // Counts the enumerable entry for at, which has to survive the second installation.
    EXPECT_EQ(describe("Object.keys(Array.prototype[Symbol.unscopables]).filter(n => n === 'at')"
                       ".length"),
              "Number:1");
}

// Uses a context of its own instead of the fixture, whose SetUp would have installed the methods
// before the script could define its versions.
TEST(LanguageLevelOnAFreshContext, LeavesFunctionsThatExistAlone) {
    ScriptTestContext script;
    script.eval(R"(
        Array.prototype.at = function mine() { return 'array'; };
        Object.hasOwn = function theirs() { return 'object'; };
    )");
    Vorel::installLanguageLevel(script.context);
    // The two functions the script defined still answer, under their own names and with their own
    // results.
    EXPECT_EQ(script.describe("[].at.name + ' ' + [].at() + ' ' + Object.hasOwn()"),
              "String:mine array object");
    // An at that was already there gets no unscopables entry; the entry comes only with the
    // installed function.
    EXPECT_EQ(script.describe("Array.prototype[Symbol.unscopables].at"), "undefined:undefined");
    // Each method is decided on its own: the existing array version doesn't stop at from being
    // added to strings and typed arrays. The empty string yields undefined, which the template
    // turns into text.
    EXPECT_EQ(script.describe("`${''.at(-1)} ${new Int8Array([3]).at(-1)}`"), "String:undefined 3");
}

} // namespace
