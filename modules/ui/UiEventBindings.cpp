/*
 * Gives scripts the functions that scroll an element, make it a hit target and install its input
 * handlers and input options. A binding runs in two stages: the call turns its script arguments
 * into plain values, then returns a work that makes the C call later through uiNative(). Input
 * handlers need more: their callback context is registered during the call, held in a
 * PendingInputHandler until the work runs, and then given to the C layer as the user pointer of
 * uiInputBridge. The scroll offset travels the other way, from the work back to a converter that
 * builds the script object.
 */
#include "modules/ui/InputKindNames.h"
#include "modules/ui/OptionReaders.h"
#include "modules/ui/PendingInputHandler.h"
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiCallbackRegistry.h"
#include "modules/ui/UiInputBridge.h"
#include "modules/ui/UiNativeCalls.h"

#include <stdexcept>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Scripting;

// The position of a name is the input kind itself: index 2 makes "setOnHover" install handlers of
// kind 2. The same number picks the entry of inputKindNames and goes to the C function, so
// reordering this list would attach handlers to the wrong kind.
constexpr std::array<const char*, 8> inputSetterNames{
    "setOnPress",  "setOnActivate",  "setOnHover",          "setOnDrag",
    "setOnScroll", "setOnLongPress", "setOnDoubleActivate", "setOnTransform"};

// Undefined counts as null, so either one clears a handler.
bool isAbsent(const qjs::Value& value) {
    return value.isNull() || value.isUndefined();
}

// Registers the handler of `kind` before the work is queued: null clears it.
UiCallbackContext* elementHandlerContext(Scripting& runtime, uint32_t window, int32_t element,
                                         uint32_t kind, qjs::Value handler) {
    // Tested before isFunction(), which null and undefined would fail, so that clearing is not
    // refused as a bad handler.
    if (isAbsent(handler)) {
        return nullptr;
    }
    // Refused before anything is registered or queued, so a wrong argument leaves the present
    // handler as it was.
    if (!handler.isFunction()) {
        throw std::invalid_argument("input handler must be a function or null");
    }
    // at() throws if a kind has no entry in inputKindNames, rather than reading past its end.
    UiCallbackContext* context =
        setCallbackContext(window, element, inputKindNames.at(kind), runtime, std::move(handler));
    if (context == nullptr) {
        throw std::runtime_error("input handler registered off the script thread");
    }
    return context;
}

// The binding keeps a reference to the runtime, which must therefore outlive the module function.
// The kind is copied, since the caller's loop variable changes.
void addElementHandlerSetter(Scripting& runtime, qjs::Module& module, uint32_t kind) {
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, inputSetterNames.at(kind),
        [&runtime, kind](uint32_t window, int32_t element, qjs::Value handler) {
            // Shared, so that copies of the work refer to the same pending handler and not to one
            // each.
            auto pending = std::make_shared<PendingInputHandler>(
                elementHandlerContext(runtime, window, element, kind, std::move(handler)));
            return [=]() {
                // Asked in a statement of its own, before handOver(): the order in which call
                // arguments are evaluated is unspecified, so asking inside the call could see the
                // state after the handover. An empty one sends a null callback.
                const VorelInputCallback callback = pending->isEmpty() ? nullptr : &uiInputBridge;
                return booleanResult(uiNative().setInputHandler(
                    window, element, kind, callback, pending->handOver(), &releaseInputCallback));
            };
        });
}

void addHitTargetSwitch(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, bool>(
        runtime, module, "setHitTarget", [](uint32_t window, int32_t element, bool flag) {
            return [=]() { return booleanResult(uiNative().setHitTarget(window, element, flag)); };
        });
}

void addScrollSetters(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setScroll",
        [](uint32_t window, int32_t element, const qjs::Value& setting) {
            // Parsed during the call, so a bad option fails there and the work carries a plain
            // record instead of a script value.
            const TeskUiScrollOptions options =
                parseScrollOptions(setting.context(), setting.get());
            return [=]() { return booleanResult(uiNative().setScroll(window, element, options)); };
        });
    addUiFunction<uint32_t, int32_t>(
        runtime, module, "stopScroll", [](uint32_t window, int32_t element) {
            return [=]() { return booleanResult(uiNative().stopScroll(window, element)); };
        });
    addUiFunction<uint32_t, int32_t, Point>(
        runtime, module, "scrollTo", [](uint32_t window, int32_t element, Point offset) {
            return [=]() {
                return booleanResult(
                    uiNative().scrollTo(window, element, TeskUiPoint{offset.x, offset.y}));
            };
        });
}

// The work writes the offset on the process thread; the converter reads it
// on the script thread once the completion has passed.
void addScrollOffsetReader(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t>(
        runtime, module, "getScrollOffset", [](uint32_t window, int32_t element) {
            // Starts at zero and is owned by both lambdas, so the memory the C function writes to
            // stays alive until the converter has read it.
            auto offset = std::make_shared<VorelInputPoint>();
            return ConvertedWork{
                [=]() {
                    // Zero means that no offset was written; the call then fails instead of
                    // reporting (0, 0).
                    return uiNative().getScrollOffset(window, element, offset.get()) != 0
                               ? AsyncResult::success()
                               : AsyncResult::failure("scroll element unavailable");
                },
                [offset](Scripting& owner, const AsyncResult&) {
                    const Point point{offset->x, offset->y};
                    const qjs::Value object(owner.contextHandle(),
                                            JS_NewObject(owner.contextHandle()));
                    object.setProperty("x",
                                       qjs::Value(owner.contextHandle(),
                                                  JS_NewFloat64(owner.contextHandle(), point.x)));
                    object.setProperty("y",
                                       qjs::Value(owner.contextHandle(),
                                                  JS_NewFloat64(owner.contextHandle(), point.y)));
                    return object;
                }};
        });
}

void addInputOptionsSetter(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setInputOptions",
        [](uint32_t window, int32_t element, const qjs::Value& given) {
            const TeskUiInputOptions options = parseInputOptions(given.context(), given.get());
            return [=]() {
                return booleanResult(uiNative().setInputOptions(window, element, options));
            };
        });
}

} // namespace

namespace Module::UserInterfaceInternal {

void registerUiEventBindings(Scripting& runtime, qjs::Module& module) {
    addScrollSetters(runtime, module);
    addScrollOffsetReader(runtime, module);
    addHitTargetSwitch(runtime, module);
    // Runs once for each setter name; the index becomes the kind, from 0 to 7.
    for (uint32_t kind = 0; kind < inputSetterNames.size(); ++kind) {
        addElementHandlerSetter(runtime, module, kind);
    }
    addInputOptionsSetter(runtime, module);
}

} // namespace Module::UserInterfaceInternal
