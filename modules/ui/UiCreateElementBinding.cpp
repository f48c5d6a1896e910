/*
 * Binds createElement, which returns a promise and works from a script description of the element.
 * The description is read during the call itself: a refusal settles the promise with its text,
 * while a staged list goes to a chain together with the promise's id. The function and the
 * runtime's clean-up hook share the set of chains.
 */
#include "modules/ui/CreateElementChain.h"
#include "modules/ui/ElementDescriptionReader.h"
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::AsyncResult;
using Vorel::Scripting;

constexpr const char* readingFailedText = "createElement failed";

// The pending script exception as text ("TypeError: ..."), consumed.
std::string takeExceptionText(JSContext* ctx) {
    // JS_GetException clears the pending exception and passes its ownership to this wrapper.
    const qjs::Value error(ctx, JS_GetException(ctx));
    if (error.isUndefined()) {
        return readingFailedText;
    }
    const char* text = JS_ToCString(ctx, error.get());
    if (text == nullptr) {
        // Turning the error into text can itself throw, for example in its toString; that second
        // exception must not stay pending.
        qjs::discardPendingException(ctx);
        return readingFailedText;
    }
    std::string copy(text);
    JS_FreeCString(ctx, text);
    return copy;
}

// The staged list, or the text the call rejects with.
std::variant<StagedList, std::string> readDescription(JSContext* ctx, JSValueConst description) {
    // The promise is already pending when this runs, so an exception let out of here would leave
    // it unsettled.
    try {
        return readElementDescription(ctx, description);
    } catch (const qjs::exception&) {
        // The script error lies in the context, not in the C++ exception, so its text is fetched
        // from there.
        return takeExceptionText(ctx);
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return std::string(readingFailedText);
    }
}

} // namespace

namespace Module::UserInterfaceInternal {

void registerUiCreateElementBinding(Scripting& runtime, qjs::Module& module) {
    auto chains = std::make_shared<CreateElementChains>();
    // Chains still running when the state clears go with it, before the
    // engine whose values they hold.
    runtime.addClearStateHook([chains] { chains->clear(); });
    module.add("createElement",
               qjs::newRawFunction(
                   runtime.contextHandle(), "createElement", 2,
                   [&runtime, chains](JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
                       // Converted before the promise is made, so a window that cannot be
                       // converted leaves no pending promise behind.
                       const auto window = qjs::convertCounted<uint32_t>(ctx, argc, argv, 0, 2);
                       if (argc < 2) {
                           qjs::requireArguments(ctx, argc, 2);
                       }
                       uint64_t promiseId = 0;
                       qjs::Value promise = runtime.createPendingPromise(&promiseId);
                       auto staged = readDescription(ctx, argv[1]);
                       if (auto* refusal = std::get_if<std::string>(&staged)) {
                           runtime.settlePendingPromise(promiseId, AsyncResult::failure(*refusal),
                                                        {});
                       } else {
                           chains->start(runtime, promiseId, window,
                                         std::move(std::get<StagedList>(staged)));
                       }
                       // The engine takes ownership of the returned value, so the wrapper must let
                       // go of it.
                       return promise.release();
                   }));
}

} // namespace Module::UserInterfaceInternal
