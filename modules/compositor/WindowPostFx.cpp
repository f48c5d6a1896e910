/*
 * Keeps the post-processing settings stored on a window in line with what its renderer uses.
 */
#include "modules/compositor/WindowPostFx.h"

#include "compositor/Window.h"

#include <algorithm>

namespace Module {

void applyPostFxConfig(Vorel::Window& window, const Vorel::PostFxConfig& config) {
    window.postFxEnabled = config.enabled;
    window.postFxPasses = config.passes;
    window.renderer->set_post_fx_config(config);
}

void storePostFxParams(std::vector<Vorel::PostFxPass>& passes, const std::string& passId,
                       const Vorel::PostFxParams& params) {
    const auto pass =
        std::find_if(passes.begin(), passes.end(),
                     [&](const Vorel::PostFxPass& each) { return each.id == passId; });
    if (pass == passes.end()) {
        return;
    }
    for (const auto& [name, value] : params) {
        // Merges instead of replacing: stored a=1, b=2 with given b=5, c=3 ends as a=1, b=5, c=3.
        pass->params.insert_or_assign(name, value);
    }
}

} // namespace Module
