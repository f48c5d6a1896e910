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

// The hit-target switch and the element input handlers of "Vorel/UserInterface".
void registerUiEventBindings(Vorel::Scripting& runtime, qjs::Module& module);

// "applyLayoutBatch", "setLayout" and "setContentAlign", each at its place.
void addLayoutBatchBinding(Vorel::Scripting& runtime, qjs::Module& module);
void addLayoutBinding(Vorel::Scripting& runtime, qjs::Module& module);
void addContentAlignBinding(Vorel::Scripting& runtime, qjs::Module& module);

// The margin, size, absolute place, order and grow factor of an element in
// its parent's layout.
void registerUiItemLayoutBindings(Vorel::Scripting& runtime, qjs::Module& module);

// The queries of renderable bounds, text measures and element frames, and
// the font options setter.
void addUiQueryBindings(Vorel::Scripting& runtime, qjs::Module& module);

// The queries, then the key-frame animation functions.
void registerUiAnimationBindings(Vorel::Scripting& runtime, qjs::Module& module);

// Creates "Vorel/Input" with its window-level functions.
void registerInputBindings(Vorel::Scripting& runtime);

} // namespace Module::UserInterfaceInternal
