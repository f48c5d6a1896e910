/*
 * Adds the "Vorel/UserInterface" module to a runtime and has the binding groups fill it one after
 * another; the input bindings are given the runtime alone, not this module.
 */
#include "modules/ui/UserInterfaceModule.h"

#include "modules/ui/UiBindings.h"
#include "scripting/Scripting.h"

namespace Module {

void UserInterface(Vorel::Scripting& runtime) {
    qjs::Module& userInterface = runtime.context().addModule("Vorel/UserInterface");
    UserInterfaceInternal::registerUiCreateElementBinding(runtime, userInterface);
    UserInterfaceInternal::registerUiCoreBindings(runtime, userInterface);
    UserInterfaceInternal::registerUiRenderBindings(runtime, userInterface);
    UserInterfaceInternal::registerUiAnimationBindings(runtime, userInterface);
    UserInterfaceInternal::registerInputBindings(runtime);
}

} // namespace Module
