#include "modules/ui/UserInterfaceModule.h"

#include "scripting/Scripting.h"

namespace Module {

// No element can be created yet: both modules export nothing.
void UserInterface(Vorel::Scripting& runtime) {
    runtime.context().addModule("Vorel/UserInterface");
    runtime.context().addModule("Vorel/Input");
}

} // namespace Module
