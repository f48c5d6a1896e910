#include "ScriptReaderRuntime.h"

#include "FuzzCheck.h"
#include "ScriptObjectSource.h"

#include <cstdio>
#include <cstdlib>

// The runtime fits the engine's stack limit to the sanitizer's large frames.
ScriptReaderRuntime::ScriptReaderRuntime() {
    runtime.initializeRuntime();
}

qjs::Value ScriptReaderRuntime::evaluate(const std::string& source) {
    // The engine measures its stack from where it was made; libFuzzer may
    // call from elsewhere.
    JS_UpdateStackTop(JS_GetRuntime(ctx()));
    const std::string expression = "(" + source + ")";
    // Shows what an input stands for, when a found one is looked at.
    if (std::getenv("TESK_FUZZ_SHOW_SOURCE") != nullptr) {
        std::fprintf(stderr, "%s\n", expression.c_str());
    }
    const qjs::Value value(ctx(), JS_Eval(ctx(), expression.c_str(), expression.size(), "<fuzz>",
                                          JS_EVAL_TYPE_GLOBAL));
    if (JS_IsException(value.get())) {
        const qjs::Value thrown(ctx(), JS_GetException(ctx()));
        const char* text = JS_ToCString(ctx(), thrown.get());
        std::fprintf(stderr, "%s\n%s\n", expression.c_str(), text ? text : "?");
        JS_FreeCString(ctx(), text);
        fuzzCheck(false, "the generated source evaluates");
    }
    return value;
}

// The generated sources throw only Error objects, never null, so a pending
// exception is one that is not null.
std::string ScriptReaderRuntime::outcome(const std::function<std::string()>& read) {
    std::string result;
    try {
        result = read();
    } catch (const qjs::exception&) {
        const qjs::Value thrown(ctx(), JS_GetException(ctx()));
        fuzzCheck(!thrown.isNull(), "a reader that throws leaves the script's exception");
        const char* text = JS_ToCString(ctx(), thrown.get());
        result = std::string("threw ") + (text ? text : "?");
        JS_FreeCString(ctx(), text);
        JS_FreeValue(ctx(), JS_GetException(ctx()));
        return result;
    }
    const qjs::Value left(ctx(), JS_GetException(ctx()));
    fuzzCheck(left.isNull(), "a reader that returns leaves no exception pending");
    return result;
}

void ScriptReaderRuntime::readTwice(FuzzedDataProvider& input,
                                    const std::vector<ValueReader>& readers) {
    const auto reader = input.ConsumeIntegralInRange<std::size_t>(0, readers.size() - 1);
    ScriptObjectSource source(input);
    const qjs::Value value = evaluate(input.ConsumeBool() ? source.object() : source.value());
    const auto read = [&] { return readers[reader](ctx(), value.get()); };
    const std::string first = outcome(read);
    fuzzCheck(outcome(read) == first, "reading twice gives the same result");
}
