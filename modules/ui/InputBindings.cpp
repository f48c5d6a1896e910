/*
 * Offers scripts two input functions per window, one for handlers and one for options. Each reads
 * and checks its script arguments at once and returns a closure that holds the native call.
 * Handler functions become callback contexts wrapped in shared pending handlers, which hand their
 * pointers over only when the closure runs. The kind number ties it together, as the index of the
 * name, the function, the slot and the native entry.
 */
#include "modules/ui/InputKindNames.h"
#include "modules/ui/OptionReaders.h"
#include "modules/ui/PendingInputHandler.h"
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiCallbackRegistry.h"
#include "modules/ui/UiInputBridge.h"
#include "modules/ui/UiNativeCalls.h"

#include <array>
#include <stdexcept>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Scripting;

using WindowHandlerSlots = std::array<SharedPendingInputHandler, inputKindNames.size()>;

// Kind 0 gives "onPress"; a kind past the table throws from at().
std::string windowHandlerKey(size_t kind) {
    return std::string("on") + inputKindNames.at(kind);
}

// Reads and checks every key, each getter once and in kind order, before any
// context is registered, so a failing key leaves no context behind.
std::array<qjs::Value, inputKindNames.size()> readWindowHandlers(const qjs::Value& handlers) {
    std::array<qjs::Value, inputKindNames.size()> functions;
    for (size_t kind = 0; kind < functions.size(); ++kind) {
        const std::string key = windowHandlerKey(kind);
        qjs::Value handler = handlers.property(key.c_str());
        if (handler.isNull() || handler.isUndefined()) {
            // The slot keeps its default Value, whose null context() registerWindowHandlers takes
            // as no function given.
            continue;
        }
        if (!handler.isFunction()) {
            throw std::invalid_argument(key + " must be a function");
        }
        functions[kind] = std::move(handler);
    }
    return functions;
}

WindowHandlerSlots registerWindowHandlers(Scripting& runtime, uint32_t window,
                                          std::array<qjs::Value, inputKindNames.size()> functions) {
    // Every kind gets a handler object, even one without a function, so the closure can
    // dereference each slot without a null check.
    WindowHandlerSlots slots{};
    for (size_t kind = 0; kind < functions.size(); ++kind) {
        UiCallbackContext* context = nullptr;
        if (functions[kind].context() != nullptr) {
            context = setCallbackContext(window, 0, windowHandlerKey(kind).c_str(), runtime,
                                         std::move(functions[kind]));
            if (context == nullptr) {
                throw std::runtime_error("input handlers registered off the script thread");
            }
        }
        slots[kind] = std::make_shared<PendingInputHandler>(context);
    }
    return slots;
}

void addSetHandlers(Scripting& runtime, qjs::Module& module) {
    // The lambda keeps a reference to the runtime, which must therefore outlive the script
    // function.
    addUiFunction<uint32_t, qjs::Value>(
        runtime, module, "setHandlers", [&runtime](uint32_t window, const qjs::Value& handlers) {
            const WindowHandlerSlots slots =
                registerWindowHandlers(runtime, window, readWindowHandlers(handlers));
            // The copy captures shared pointers, so copies of the closure share one set of pending
            // handlers instead of each owning the contexts.
            return [=]() {
                std::array<VorelInputCallback, inputKindNames.size()> callbacks{};
                std::array<void*, inputKindNames.size()> users{};
                for (size_t kind = 0; kind < slots.size(); ++kind) {
                    // An empty handler passes a null callback but still fills its entry, keeping
                    // index and kind aligned in both arrays.
                    callbacks[kind] = slots[kind]->isEmpty() ? nullptr : &uiInputBridge;
                    users[kind] = slots[kind]->handOver();
                }
                return booleanResult(uiNative().setWindowHandlers(
                    window, callbacks.data(), users.data(), &releaseInputCallback));
            };
        });
}

void addSetOptions(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, qjs::Value>(
        runtime, module, "setOptions", [](uint32_t window, const qjs::Value& given) {
            // Parsing here makes a bad option throw before a closure exists; the closure then
            // carries the finished options and touches no script value.
            const TeskUiInputOptions options = parseInputOptions(given.context(), given.get());
            return [=]() { return booleanResult(uiNative().setWindowOptions(window, options)); };
        });
}

} // namespace

namespace Module::UserInterfaceInternal {

void registerInputBindings(Scripting& runtime) {
    qjs::Module& input = runtime.context().addModule("Vorel/Input");
    addSetHandlers(runtime, input);
    addSetOptions(runtime, input);
}

} // namespace Module::UserInterfaceInternal
