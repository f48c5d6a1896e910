#pragma once

namespace Vorel {
class Scripting;
}
namespace qjs {
class Module;
}

namespace Module::UserInterfaceInternal {

// The tree, transform and element-state functions of "Vorel/UserInterface".
void registerUiCoreBindings(Vorel::Scripting& runtime, qjs::Module& module);

} // namespace Module::UserInterfaceInternal
