#pragma once

#include "renderer/PostFxConfig.h"

#include <string>
#include <vector>

namespace Vorel {
class Window;
}

namespace Module {

// Gives the window's renderer the configuration and keeps the window's own
// copy in step. The window must have a renderer.
void applyPostFxConfig(Vorel::Window& window, const Vorel::PostFxConfig& config);

// The stored copy of parameters the renderer was given: the first pass with
// the id takes each value under its name; without such a pass nothing changes.
void storePostFxParams(std::vector<Vorel::PostFxPass>& passes, const std::string& passId,
                       const Vorel::PostFxParams& params);

} // namespace Module
