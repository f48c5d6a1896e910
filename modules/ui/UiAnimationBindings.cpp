/*
 * Adds the key-frame animation functions to a script module. Each function works in two stages: on
 * the script thread it converts its arguments, parses descriptions or registers the callback, and
 * then it returns a work that calls the C layer on the process thread. The works capture no script
 * values, only numbers, shared frames or a hold on the callback context. Keep that split when
 * adding a function.
 */
#include "modules/ui/AnimationFrameReader.h"
#include "modules/ui/UiAnimationEndBridge.h"
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiCallbackRegistry.h"
#include "modules/ui/UiNativeCalls.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Scripting;

using Frames = std::vector<TeskUiAnimationFrame>;

void addAnimationMakers(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "addAnimation",
        [](uint32_t window, int32_t element, const qjs::Value& description) {
            // The description can only be read on the script thread, so it is parsed before the
            // work exists. The shared, constant list lets copies of the work use the same frames
            // and keeps the pointer given to the C call valid while it runs.
            auto frames = std::make_shared<const Frames>(
                parseAnimationFrames(description.context(), description.get()));
            return [=]() {
                int32_t index = -1;
                // An empty list skips the C call and resolves with -1. A refused call resolves
                // with -1 as well, whatever it may have written to the index.
                if (!frames->empty() && uiNative().createAnimation(window, element, frames->data(),
                                                                   frames->size(), &index) == 0) {
                    index = -1;
                }
                return AsyncResult::success(index);
            };
        });
    addUiFunction<uint32_t, int32_t, int32_t, qjs::Value>(
        runtime, module, "updateAnimation",
        [](uint32_t window, int32_t element, int32_t index,
           const qjs::Value& description) -> std::optional<Scripting::Work> {
            auto frames = std::make_shared<const Frames>(
                parseAnimationFrames(description.context(), description.get()));
            // Nothing is queued for an empty list: the script gets a plain false instead of a
            // promise, unlike addAnimation, which still resolves a promise with -1.
            if (frames->empty()) {
                return std::nullopt;
            }
            return [=]() {
                return booleanResult(uiNative().updateAnimation(window, element, index,
                                                                frames->data(), frames->size()));
            };
        });
}

void addAnimationRunners(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, int32_t>(
        runtime, module, "startAnimation", [](uint32_t window, int32_t element, int32_t index) {
            return [=]() {
                // The promise resolves with undefined, so a script cannot learn from it whether
                // the animation started.
                uiNative().startAnimation(window, element, index);
                return emptyResult();
            };
        });
    addUiFunction<uint32_t, int32_t>(runtime, module, "stopAnimation",
                                     [](uint32_t window, int32_t element) {
                                         return [=]() {
                                             uiNative().stopAnimation(window, element);
                                             return emptyResult();
                                         };
                                     });
    addUiFunction<uint32_t, int32_t, int32_t, double>(
        runtime, module, "setAnimationTime",
        [](uint32_t window, int32_t element, int32_t index, double time) {
            return [=]() {
                // The C result reaches the script as true or false; a zero result does not reject
                // the promise.
                return booleanResult(uiNative().setAnimationTime(window, element, index, time));
            };
        });
    addUiFunction<uint32_t, int32_t>(
        runtime, module, "clearAnimationTime", [](uint32_t window, int32_t element) {
            return [=]() { return booleanResult(uiNative().clearAnimationTime(window, element)); };
        });
}

// The share of the context the animation will keep; none clears the callback.
std::shared_ptr<void> animationEndHold(Scripting& runtime, uint32_t window, int32_t element,
                                       const std::string& name, qjs::Value callback) {
    // Null and undefined both mean removal. The null hold returned here later makes the work
    // install a null bridge.
    if (callback.isNull() || callback.isUndefined()) {
        clearCallbackContext(window, element, name.c_str(), runtime);
        return nullptr;
    }
    UiCallbackContext* context =
        setCallbackContext(window, element, name.c_str(), runtime, std::move(callback));
    if (context == nullptr) {
        // Thrown while the arguments are being processed, so no work is queued and the C layer
        // keeps its earlier callback.
        throw std::runtime_error("animation end registered off the script thread");
    }
    return holdAnimationEndContext(*context);
}

void addAnimationEndSetter(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, int32_t, qjs::Value>(
        runtime, module, "onAnimationEnd",
        [&runtime](uint32_t window, int32_t element, int32_t index, qjs::Value callback) {
            // The index is part of the key, so animations of one element do not replace each
            // other's callbacks: index 2 registers under "onAnimationEnd:2".
            const std::string name = "onAnimationEnd:" + std::to_string(index);
            // The registry changes at once, on the script thread, while the C layer hears of it
            // only when the work runs.
            auto hold = animationEndHold(runtime, window, element, name, std::move(callback));
            return [=]() {
                // The work's copy of the hold keeps the context alive until the setter is called.
                // Bridge and hold are null together, so the bridge is not installed without a
                // context.
                const TeskUiAnimationEndCallback bridge = hold ? &uiAnimationEndBridge : nullptr;
                uiNative().setOnAnimationEnd(window, element, index, bridge, hold);
                return emptyResult();
            };
        });
}

} // namespace

namespace Module::UserInterfaceInternal {

void registerUiAnimationBindings(Scripting& runtime, qjs::Module& module) {
    addUiQueryBindings(runtime, module);
    addAnimationMakers(runtime, module);
    addAnimationRunners(runtime, module);
    addAnimationEndSetter(runtime, module);
}

} // namespace Module::UserInterfaceInternal
