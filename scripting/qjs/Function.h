#pragma once

#include "scripting/qjs/Convert.h"
#include "scripting/qjs/Value.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qjs {

// A native function body over the engine's raw arguments; returns a new
// reference, or JS_EXCEPTION with the script exception pending.
using RawFunction =
    std::function<JSValue(JSContext* ctx, JSValueConst thisValue, int argc, JSValueConst* argv)>;

// Makes the native exception being handled the context's pending script
// exception: `exception` is pending already, a standard exception becomes an
// InternalError with its text, anything else an InternalError "Unknown error".
// Call only from a catch handler.
void raiseCurrentException(JSContext* ctx);

// A script function over a plain engine callback whose `data` values are
// kept alive (and seen by the collector) as long as the function.
Value newDataFunction(JSContext* ctx, const char* name, int length, JSCFunctionData* body,
                      std::initializer_list<JSValueConst> data);

// Wraps a native body as a script function. Whatever the body throws becomes
// a script exception as by raiseCurrentException.
// The collector cannot see into the body: a Value it captures must not lead
// back to the function (a cycle through it is never freed); pass such values
// to newDataFunction instead.
Value newRawFunction(JSContext* ctx, const char* name, int length, RawFunction body);

// Throws a TypeError "Expected at least N arguments but received M" when
// fewer than `required` arguments were given.
void requireArguments(JSContext* ctx, int argc, std::size_t required);

// Argument `index` of a function declaring `declared` ones, converted by
// `Convert`; when it was not given, the arity TypeError of requireArguments.
// Converting one by one reports a bad earlier argument before a missing one.
template <typename Arg>
Arg convertCounted(JSContext* ctx, int argc, JSValueConst* argv, std::size_t index,
                   std::size_t declared) {
    if (index >= static_cast<std::size_t>(argc)) {
        requireArguments(ctx, argc, declared);
    }
    return Convert<Arg>::fromJs(ctx, argv[index]);
}

namespace detail {

template <typename Result, typename... Args, std::size_t... Index>
JSValue invokeConverted(const std::function<Result(Args...)>& function, JSContext* ctx,
                        JSValueConst* argv, std::index_sequence<Index...>) {
    // Braced initialisation converts the arguments strictly left to right.
    std::tuple<std::decay_t<Args>...> converted{
        Convert<std::decay_t<Args>>::fromJs(ctx, argv[Index])...};
    if constexpr (std::is_void_v<Result>) {
        std::apply(function, std::move(converted));
        return JS_NULL;
    } else {
        return Convert<std::decay_t<Result>>::toJs(ctx, std::apply(function, std::move(converted)));
    }
}

} // namespace detail

// A script function whose arguments and result are converted by `Convert`.
// Further arguments are ignored; a function without a result returns null.
template <typename Result, typename... Args>
Value newFunction(JSContext* ctx, const char* name, std::function<Result(Args...)> function) {
    constexpr std::size_t arity = sizeof...(Args);
    return newRawFunction(
        ctx, name, static_cast<int>(arity),
        [function = std::move(function)](JSContext* c, JSValueConst, int argc, JSValueConst* argv) {
            requireArguments(c, argc, arity);
            return detail::invokeConverted(function, c, argv, std::index_sequence_for<Args...>{});
        });
}

template <typename Callable>
Value newFunction(JSContext* ctx, const char* name, Callable&& callable) {
    return newFunction(ctx, name, std::function(std::forward<Callable>(callable)));
}

} // namespace qjs
