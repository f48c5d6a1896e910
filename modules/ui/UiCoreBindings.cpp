/*
 * Registers the core element functions of the UI script module, such as tree links, names,
 * transforms, flags and modes. Most helpers serve one argument shape and take a member of the
 * native call table, so a further binding of that shape is one line in registerUiCoreBindings. The
 * script arguments are converted first; the closure returned then looks the member up in
 * uiNative() and makes the call. Helpers differ in what becomes of the native int: some pass it on
 * as a boolean, others drop it.
 */
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiNativeCalls.h"

#include <cstdint>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Scripting;

using SetPoint = int (*)(uint32_t, int32_t, TeskUiPoint);
using SetFlag = int (*)(uint32_t, int32_t, int);

void addPointSetter(Scripting& runtime, qjs::Module& module, const char* name,
                    SetterOf<SetPoint> setter) {
    addUiFunction<uint32_t, int32_t, Point>(
        runtime, module, name, [setter](uint32_t window, int32_t element, Point point) {
            return [=]() {
                (uiNative().*setter)(window, element, TeskUiPoint{point.x, point.y});
                // The int returned by the setter is dropped: the script gets an empty result
                // whatever it was.
                return emptyResult();
            };
        });
}

// The script's bool reaches the native int parameter as 0 or 1, and the native int goes back
// through booleanResult.
void addFlagSetter(Scripting& runtime, qjs::Module& module, const char* name,
                   SetterOf<SetFlag> setter) {
    addUiFunction<uint32_t, int32_t, bool>(
        runtime, module, name, [setter](uint32_t window, int32_t element, bool flag) {
            return [=]() { return booleanResult((uiNative().*setter)(window, element, flag)); };
        });
}

// Mode names select one number exactly (case-sensitive); any other text the other.
void addModeSetter(Scripting& runtime, qjs::Module& module, const char* name,
                   SetterOf<SetFlag> setter, const char* modeName, int named, int otherwise) {
    addUiFunction<uint32_t, int32_t, std::string>(
        runtime, module, name, [=](uint32_t window, int32_t element, const std::string& text) {
            // Settled before the closure is built, so that it carries a number and not the text.
            // For setOpacityMode "composite" gives 1, while "Composite" and an empty text give 0.
            const int mode = text == modeName ? named : otherwise;
            return [=]() { return booleanResult((uiNative().*setter)(window, element, mode)); };
        });
}

// Serves attach and detach, which share one signature; the parent comes before the child.
void addLinkFunction(Scripting& runtime, qjs::Module& module, const char* name,
                     SetterOf<decltype(&tesk_ui_attach)> link) {
    addUiFunction<uint32_t, int32_t, int32_t>(
        runtime, module, name, [link](uint32_t window, int32_t parent, int32_t child) {
            return [=]() { return booleanResult((uiNative().*link)(window, parent, child)); };
        });
}

// Fits native calls that need only the window and the element, here attachRoot and destroyElement.
void addElementFunction(Scripting& runtime, qjs::Module& module, const char* name,
                        SetterOf<decltype(&tesk_ui_attach_root)> call) {
    addUiFunction<uint32_t, int32_t>(
        runtime, module, name, [call](uint32_t window, int32_t element) {
            return [=]() { return booleanResult((uiNative().*call)(window, element)); };
        });
}

void addNamingFunctions(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, std::string>(
        runtime, module, "setElementId", [](uint32_t window, int32_t element, std::string name) {
            // The closure owns a copy of the name, so c_str() is still valid when it runs after
            // this lambda has returned.
            return [=]() {
                return checkedResult(uiNative().setElementId(window, element, name.c_str()), window,
                                     "Element not found for setElementId");
            };
        });
    addUiFunction<uint32_t, std::string>(
        runtime, module, "getElementById", [](uint32_t window, std::string name) {
            return [=]() {
                // The native answer is passed on as it is; a name that finds nothing is not turned
                // into a failure here.
                return AsyncResult::success(uiNative().getElementById(window, name.c_str()));
            };
        });
}

// boolean is fixed at registration: setRotation passes false and gives an empty result,
// setClipMaskAlphaThreshold passes true and reports the native one.
void addFloatSetter(Scripting& runtime, qjs::Module& module, const char* name, bool boolean,
                    SetterOf<decltype(&tesk_ui_set_rotation)> setter) {
    addUiFunction<uint32_t, int32_t, float>(
        runtime, module, name, [=](uint32_t window, int32_t element, float value) {
            return [=]() {
                const int result = (uiNative().*setter)(window, element, value);
                return boolean ? booleanResult(result) : emptyResult();
            };
        });
}

} // namespace

namespace Module::UserInterfaceInternal {

void registerUiCoreBindings(Scripting& runtime, qjs::Module& module) {
    addLayoutBatchBinding(runtime, module);
    addElementFunction(runtime, module, "attachRoot", &UiNativeCalls::attachRoot);
    addLinkFunction(runtime, module, "attach", &UiNativeCalls::attach);
    addNamingFunctions(runtime, module);
    addLinkFunction(runtime, module, "detach", &UiNativeCalls::detach);
    addPointSetter(runtime, module, "setPosition", &UiNativeCalls::setPosition);
    addPointSetter(runtime, module, "setOrigin", &UiNativeCalls::setOrigin);
    addPointSetter(runtime, module, "setScale", &UiNativeCalls::setScale);
    addFloatSetter(runtime, module, "setRotation", false, &UiNativeCalls::setRotation);
    addFlagSetter(runtime, module, "setEnabled", &UiNativeCalls::setEnabled);
    addElementFunction(runtime, module, "destroyElement", &UiNativeCalls::destroyElement);
    addLayoutBinding(runtime, module);
    addFlagSetter(runtime, module, "setInheritAnimation", &UiNativeCalls::setInheritAnimation);
    addModeSetter(runtime, module, "setOpacityMode", &UiNativeCalls::setOpacityMode, "composite", 1,
                  0);
    addContentAlignBinding(runtime, module);
    // Here the named mode is the zero: "raw" gives 0 and any other text 1, the reverse of
    // setOpacityMode.
    addModeSetter(runtime, module, "setContentPositioning", &UiNativeCalls::setContentPositioning,
                  "raw", 0, 1);
    addFlagSetter(runtime, module, "setClipToBounds", &UiNativeCalls::setClipToBounds);
    addFlagSetter(runtime, module, "setClipToMask", &UiNativeCalls::setClipToMask);
    addFloatSetter(runtime, module, "setClipMaskAlphaThreshold", true,
                   &UiNativeCalls::setClipMaskAlphaThreshold);
    registerUiEventBindings(runtime, module);
    registerUiItemLayoutBindings(runtime, module);
}

} // namespace Module::UserInterfaceInternal
