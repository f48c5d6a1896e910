#pragma once

// The frame every UI script function follows: its declared arguments are
// converted left to right on the script thread, each counted just before its
// conversion; the converted values build one work that calls the C layer on
// the process thread; the script gets the work's promise.

#include "modules/ui/UiNativeCalls.h"
#include "modules/ui/ValueReaders.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Context.h"
#include "scripting/qjs/Function.h"

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Module::UserInterfaceInternal {

using Vorel::AsyncResult;

// Resolves true or false; never rejects because of the C result.
inline AsyncResult booleanResult(int cResult) {
    return AsyncResult::success(cResult != 0);
}

// Resolves undefined whatever the C function returned.
inline AsyncResult emptyResult() {
    return AsyncResult::success();
}

// A failed call on an element of the window: the function's own text, or
// "Invalid window" when the window is gone, which is then the reason.
inline AsyncResult elementCallFailure(uint32_t window, const char* failureText) {
    return AsyncResult::failure(uiNative().windowExists(window) ? failureText : "Invalid window");
}

// Resolves true, or rejects as elementCallFailure when the C function returned 0.
inline AsyncResult checkedResult(int cResult, uint32_t window, const char* failureText) {
    return cResult != 0 ? AsyncResult::success(true) : elementCallFailure(window, failureText);
}

// A work whose result is more than a flag or a number: the converter builds
// the script value from what the work stored (both share that record).
struct ConvertedWork {
    Vorel::Scripting::Work work;
    Vorel::Scripting::Converter converter;
};

namespace detail {

// Queues what a function made: a Work, a ConvertedWork, or an optional Work
// whose absence makes the call give a plain false at once, without a promise.
template <typename Made>
JSValue enqueue(Vorel::Scripting& runtime, Made made) {
    if constexpr (std::is_same_v<Made, std::optional<Vorel::Scripting::Work>>) {
        return made ? enqueue(runtime, std::move(*made)) : JS_FALSE;
    } else if constexpr (std::is_same_v<Made, ConvertedWork>) {
        return runtime.enqueueAsyncProcessTask(std::move(made.work), std::move(made.converter))
            .release();
    } else {
        return enqueue(runtime, ConvertedWork{Vorel::Scripting::Work(std::move(made)), {}});
    }
}

template <typename... Args, std::size_t... Index>
std::tuple<Args...> convertArguments(JSContext* ctx, int argc, JSValueConst* argv,
                                     std::index_sequence<Index...>) {
    // Braced initialisation converts strictly left to right.
    return std::tuple<Args...>{
        qjs::convertCounted<Args>(ctx, argc, argv, Index, sizeof...(Args))...};
}

} // namespace detail

// A function named `name` of the declared `Args` whose converted values
// `makeWork` turns into the process-thread work (a Work, a ConvertedWork, or
// an optional Work whose absence returns false at once).
template <typename... Args, typename MakeWork>
qjs::Value makeUiFunction(Vorel::Scripting& runtime, const char* name, MakeWork makeWork) {
    return qjs::newRawFunction(
        runtime.contextHandle(), name, static_cast<int>(sizeof...(Args)),
        [&runtime, makeWork = std::move(makeWork)](JSContext* ctx, JSValueConst, int argc,
                                                   JSValueConst* argv) {
            auto arguments = detail::convertArguments<Args...>(ctx, argc, argv,
                                                               std::index_sequence_for<Args...>{});
            return detail::enqueue(runtime, std::apply(makeWork, std::move(arguments)));
        });
}

// Adds such a function to `module` under its name.
template <typename... Args, typename MakeWork>
void addUiFunction(Vorel::Scripting& runtime, qjs::Module& module, const char* name,
                   MakeWork makeWork) {
    module.add(name, makeUiFunction<Args...>(runtime, name, std::move(makeWork)));
}

// Adds one such function under a British and an American name.
template <typename... Args, typename MakeWork>
void addUiFunctionPair(Vorel::Scripting& runtime, qjs::Module& module, const char* british,
                       const char* american, MakeWork makeWork) {
    const qjs::Value function = makeUiFunction<Args...>(runtime, british, std::move(makeWork));
    module.add(british, function);
    module.add(american, function);
}

// Throws a RangeError with `message` at the script.
[[noreturn]] inline void throwRangeError(JSContext* ctx, const char* message) {
    JS_ThrowRangeError(ctx, "%s", message);
    throw qjs::exception(ctx);
}

} // namespace Module::UserInterfaceInternal
