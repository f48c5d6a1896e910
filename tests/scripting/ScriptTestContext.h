#pragma once

#include "scripting/qjs/Context.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// An engine runtime and context on the test thread. Every Value a test holds
// must be gone before this is destroyed: freeing the runtime aborts when
// anything leaked.
class ScriptTestContext {
public:
    ScriptTestContext() {
        eval(R"(
            function kind(value) {
                return value === null || value === undefined ? String(value)
                                                             : value.constructor.name;
            }
            function describe(run) {
                try {
                    const result = run();
                    return kind(result) + ":" + String(result);
                } catch (e) {
                    return "throws " + e.name + ": " + e.message;
                }
            })");
    }

    JSContext* ctx() const { return context.get(); }

    qjs::Value eval(const std::string& code, int flags = JS_EVAL_TYPE_GLOBAL) {
        return context.eval(code, "<test>", flags);
    }

    // The result of `expression` as "Constructor:value" (or "null:null",
    // "undefined:undefined"), or what it throws as "throws Name: message".
    std::string describe(const std::string& expression) {
        return eval("describe(() => (" + expression + "))").toString();
    }

    // The pending script exception as "Name: message", taken out of the context.
    std::string takeException() {
        const qjs::Value error(ctx(), JS_GetException(ctx()));
        return error.toString();
    }

    // What evaluating `code` throws, or "no exception".
    std::string thrownBy(const std::string& code, int flags = JS_EVAL_TYPE_GLOBAL) {
        try {
            eval(code, flags);
        } catch (const qjs::exception& error) {
            EXPECT_EQ(error.context(), ctx());
            return takeException();
        }
        return "no exception";
    }

    template <typename Callable>
    void defineGlobal(const char* name, Callable&& callable) {
        context.global().setProperty(
            name, qjs::newFunction(ctx(), name, std::forward<Callable>(callable)));
    }

    qjs::Runtime runtime;
    qjs::Context context{runtime};
};
