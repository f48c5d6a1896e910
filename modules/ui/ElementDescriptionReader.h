#pragma once

// Reads the nested element description of createElement into the staged
// list, one node per description object in pre-order (root first, children
// after their parent in "child" order). The reader is bounded: a description
// that contains itself, nests deeper than 256 levels or holds more than
// 100000 elements is refused before anything is read further. Every entry
// of a child list counts as an element, read or not: a list's length is
// checked before any of its entries is read.

#include "modules/ui/StagedNode.h"
#include "scripting/qjs/Value.h"

#include <cstddef>

namespace Module::UserInterfaceInternal {

inline constexpr size_t maxDescriptionDepth = 256;
inline constexpr size_t maxDescriptionElements = 100000;

// Throws std::invalid_argument or std::out_of_range with the text the call
// rejects with, std::runtime_error for a box of the wrong shape and
// qjs::exception (pending) for a failure of the engine.
StagedList readElementDescription(JSContext* ctx, JSValueConst description);

// The "renderable" object of a description (`value` truthy) into its group.
void readRenderableDescription(JSContext* ctx, JSValueConst value, RenderableSettings& renderable);

} // namespace Module::UserInterfaceInternal
