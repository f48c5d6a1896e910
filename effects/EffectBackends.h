#pragma once

#include "renderer/EffectBackendFactory.h"

namespace Vorel {

// The factory that gives every renderer this library's effect backends.
EffectBackendFactory effectBackendFactory();

} // namespace Vorel
