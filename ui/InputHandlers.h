#pragma once

#include "ui/InputEvent.h"
#include "ui/InputKind.h"

#include <array>
#include <functional>

namespace Vorel {

using InputHandler = std::function<void(const InputEvent&)>;
// One handler per gesture kind; an empty one means the kind is not handled.
using InputHandlers = std::array<InputHandler, inputKindCount>;

} // namespace Vorel
