/*
 * Checks the runtime's promise creation stack against its definition, the text that a small script
 * snippet yields when evaluated in the same place. Each table row runs a setup script and then
 * code that calls a native capture() function, which stores both texts as a pair; after the
 * pending jobs have run, every pair must match. A separate test fixes the first lines of the text,
 * since two equally wrong texts would also match.
 */
#include "RuntimeFixture.h"
#include "scripting/PromiseCreationStack.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vorel::Scripting;
using Vorel::Testing::evaluateHere;

// What a promise's creation stack is defined to be: this snippet's result,
// evaluated as global code where the promise is created.
constexpr char definingSnippet[] =
    "(()=>{ const e = new Error('Promise created here'); return (e && e.stack) ? "
    "String(e.stack) : ''; })()";

// Describes one call shape. Calls made by the setup are recorded too, since capture() exists
// before the setup runs.
struct StackCase {
    const char* name;
    // Global code run first, as a separate script.
    const char* setup;
    // Global code that calls capture() at least `captures` times.
    const char* code;
    // A lower bound that keeps a row from passing with nothing recorded, because the comparison
    // loop would accept an empty list.
    int captures;
};

void PrintTo(const StackCase& c, std::ostream* out) {
    *out << c.name;
}

// capture() records, from one native frame, the runtime's creation stack and
// the defining snippet's result.
class PromiseCreationStackText : public ::testing::TestWithParam<StackCase> {
protected:
    PromiseCreationStackText() {
        runtime.initializeRuntime();
        runtime.executePendingJobs();
        runtime.context().global().setProperty(
            "capture", qjs::newFunction(runtime.contextHandle(), "capture", [this] {
                // Both texts are taken during one native call, so the script frames beneath are
                // the same. C++ does not fix which argument is evaluated first, so neither capture
                // may influence the other.
                captured.emplace_back(runtime.capturePromiseCreationStack(), runSnippet());
            }));
    }

    // Supplies the expected text. If the snippet throws, that text is empty, so the runtime's
    // capture must also give an empty string.
    std::string runSnippet() {
        try {
            return runtime.context().eval(definingSnippet, "<vorel-promise>").toString();
        } catch (const qjs::exception&) {
            // Takes the exception out of the engine and frees it, so that the script which called
            // capture() can carry on normally.
            JS_FreeValue(runtime.contextHandle(), JS_GetException(runtime.contextHandle()));
            return {};
        }
    }

    Scripting runtime;
    std::vector<std::pair<std::string, std::string>> captured;
};

TEST_P(PromiseCreationStackText, IsWhatTheSnippetGivesInTheSamePlace) {
    const StackCase& c = GetParam();
    evaluateHere(runtime, c.setup);
    evaluateHere(runtime, c.code);
    // Code after an await continues as a promise job. In the async row only the first of the three
    // captures happens during the call itself.
    runtime.executePendingJobs();
    ASSERT_GE(static_cast<int>(captured.size()), c.captures);
    for (const auto& [fast, defined] : captured) {
        EXPECT_EQ(fast, defined);
    }
}

// The rows vary what the text depends on. Some change the frames: "ThroughNativeCallers" records
// three calls from map and one from Reflect.apply, so 4. Renaming h between calls from the same
// function shows that text kept from an earlier capture may be out of date, and 80 separately
// built functions give many distinct call sites. The later rows replace Error or String, which the
// snippet looks up by name each time it runs; a global let shadows the property of the global
// object without changing it.
const StackCase stackCases[] = {
    {"TopLevel", "", "capture()", 1},
    {"NestedNamedFunctions", "function a() { return b(); } function b() { return capture(); }",
     "a()", 1},
    {"ArrowsMethodsAndConstructors", "",
     "(() => capture())(); ({ m() { capture(); } }).m(); new (class K { constructor() { "
     "capture(); } })()",
     3},
    {"ThroughNativeCallers", "", "[1, 2, 3].map(() => capture()); Reflect.apply(capture, null, [])",
     4},
    {"EvalCode", "", "eval('capture()'); (0, eval)('capture()')", 2},
    {"AsyncFunctionBeforeAndAfterAwait", "",
     "(async function later() { capture(); await 0; capture(); await null; capture(); })()", 3},
    {"SameSiteAgainAfterTheNameChanged", "function h() { return capture(); }",
     "h(); Object.defineProperty(h, 'name', { value: 'renamed' }); h(); "
     "Object.defineProperty(h, 'name', { value: 42 }); h()",
     3},
    {"DeepRecursion", "function down(n) { return n ? down(n - 1) : capture(); }",
     "down(20); down(3); down(20)", 3},
    {"ManyCallSites", "",
     "for (let i = 0; i < 40; i++) { new Function('capture()')(); } "
     "for (let i = 0; i < 40; i++) { new Function('capture()')(); }",
     80},
    {"ReplacedError", "globalThis.Error = function () { return { stack: 'replaced' }; };",
     "capture()", 1},
    {"ErrorWithoutStack", "globalThis.Error = function () { return {}; };", "capture()", 1},
    {"ReplacedString", "globalThis.String = (s) => 'S:' + s;", "capture()", 1},
    {"ErrorShadowedByAGlobalDeclaration",
     "let Error = function () { return { stack: 'lexical' }; };", "capture()", 1},
    {"ErrorBehindAGetter",
     "Object.defineProperty(globalThis, 'Error', { get() { return function () { return { stack: "
     "'getter' }; }; } });",
     "capture()", 1},
    {"ErrorRestoredAfterAReplacement",
     "const original = Error; globalThis.Error = function () { return {}; }; capture(); "
     "globalThis.Error = original;",
     "capture()", 2},
};

INSTANTIATE_TEST_SUITE_P(CallShapes, PromiseCreationStackText, ::testing::ValuesIn(stackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins the start of the text: the snippet's arrow function, then its global code, then the script
// function that called capture(). No line for the native function itself may come between them.
TEST(PromiseCreationStack, BeginsWithTheSnippetsFramesAndNamesTheCaller) {
    Scripting runtime;
    runtime.initializeRuntime();
    runtime.executePendingJobs();
    std::string text;
    runtime.context().global().setProperty(
        "capture", qjs::newFunction(runtime.contextHandle(), "capture",
                                    [&] { text = runtime.capturePromiseCreationStack(); }));
    evaluateHere(runtime, "function caller() { capture(); } caller()");
    std::istringstream stream(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    // Stops the test before the indexing below if the text has too few lines.
    ASSERT_GE(lines.size(), 3u) << text;
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // line and column numbers open.
    EXPECT_EQ(lines[0].rfind("    at <anonymous> (<vorel-promise>", 0), 0u) << text;
    EXPECT_EQ(lines[1].rfind("    at <eval> (<vorel-promise>", 0), 0u) << text;
    EXPECT_EQ(lines[2].rfind("    at caller (<test>", 0), 0u) << text;
}

} // namespace
