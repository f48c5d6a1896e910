#pragma once

// The process-thread half of createElement: creating one element from its
// staged settings, and undoing a failed call.

#include "modules/ui/StagedNode.h"
#include "scripting/AsyncResult.h"

#include <optional>
#include <string>

namespace Module::UserInterfaceInternal {

// Creates the element and applies every set setting; succeeds with the new
// id (int32). A refused renderable fails with its text: `createdId` then
// holds the element made before the failure, for the caller to remove.
Vorel::AsyncResult createStagedElement(uint32_t window, const NodeSettings& settings,
                                       int32_t& createdId);

// Installs the renderable kind of the settings, then its placement; the
// text of a refused renderable, or nothing.
std::optional<std::string> applyRenderable(uint32_t window, int32_t element,
                                           const RenderableSettings& renderable);

} // namespace Module::UserInterfaceInternal
