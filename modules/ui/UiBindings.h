#pragma once

namespace Vorel {
class Scripting;
}
namespace qjs {
class Module;
}

namespace Module::UserInterfaceInternal {

// createElement of "Vorel/UserInterface".
void registerUiCreateElementBinding(Vorel::Scripting& runtime, qjs::Module& module);

// The tree, transform and element-state functions of "Vorel/UserInterface".
void registerUiCoreBindings(Vorel::Scripting& runtime, qjs::Module& module);

// The hit-target switch and the element input handlers of "Vorel/UserInterface".
void registerUiEventBindings(Vorel::Scripting& runtime, qjs::Module& module);

// setGeometry of "Vorel/UserInterface", among the appearance functions.
void registerUiGeometryBinding(Vorel::Scripting& runtime, qjs::Module& module);

// Creates "Vorel/Input" with its window-level functions.
void registerInputBindings(Vorel::Scripting& runtime);

} // namespace Module::UserInterfaceInternal
