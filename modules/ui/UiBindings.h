#pragma once

#include "native/tesk_ui.h"
#include "scripting/qjs/Value.h"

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

// "applyLayoutBatch", "setLayout" and "setContentAlign", each at its place.
void addLayoutBatchBinding(Vorel::Scripting& runtime, qjs::Module& module);
void addLayoutBinding(Vorel::Scripting& runtime, qjs::Module& module);
void addContentAlignBinding(Vorel::Scripting& runtime, qjs::Module& module);

// The margin, size, absolute place, order and grow factor of an element in
// its parent's layout.
void registerUiItemLayoutBindings(Vorel::Scripting& runtime, qjs::Module& module);

// The appearance functions: textures and shaders, then (after the mesh
// geometry setter's place) shader parameters, sprite frames and panel
// slices, text, shapes and renderable handles.
void registerUiRenderBindings(Vorel::Scripting& runtime, qjs::Module& module);
void addTextureShaderBindings(Vorel::Scripting& runtime, qjs::Module& module);
void addShaderParamsBindings(Vorel::Scripting& runtime, qjs::Module& module);
void addSpriteAndSliceBindings(Vorel::Scripting& runtime, qjs::Module& module);
void addTextBindings(Vorel::Scripting& runtime, qjs::Module& module);
void addColourAreaBindings(Vorel::Scripting& runtime, qjs::Module& module);
void addShapeBindings(Vorel::Scripting& runtime, qjs::Module& module);

// The queries of renderable bounds, text measures and element frames, and
// the font options setter.
void addUiQueryBindings(Vorel::Scripting& runtime, qjs::Module& module);

// The queries, then the key-frame animation functions.
void registerUiAnimationBindings(Vorel::Scripting& runtime, qjs::Module& module);

inline constexpr const char* notTextRenderable = "Element is not a text renderable";

// A colour as readColour reads it; any other value throws the RangeError
// "Invalid colour value".
TeskUiVec4 readColourOrThrow(JSContext* ctx, JSValueConst value);

// Creates "Vorel/Input" with its window-level functions.
void registerInputBindings(Vorel::Scripting& runtime);

} // namespace Module::UserInterfaceInternal
