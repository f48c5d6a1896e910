/*
 * C entry points that change a window's post-processing. Each tests its pointers, then goes
 * through onWindow(), which finds the window and hands its record and renderer to a lambda that
 * updates both. The stored copy and the renderer must change together, or the record would no
 * longer describe what is drawn. The result says whether the window and its renderer were found,
 * not whether a pass with the given id exists.
 */
#include "compositor/tesk_compositor.h"

#include "app/CApiGuard.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "compositor/PostFxConversion.h"

#include <algorithm>

using Tesk::guardCApi;

// Each function sends the setting to the window's renderer and keeps the
// window's own copy of its post-processing in step.
namespace {

// The window when it has a renderer, else null.
Vorel::Window* windowWithRenderer(uint32_t id) {
    Tesk::Compositor* compositor = Tesk::compositorService();
    Vorel::Window* window = compositor ? compositor->getWindow(id) : nullptr;
    // A window without a renderer counts as missing, so its stored settings are left alone too.
    return window != nullptr && window->renderer ? window : nullptr;
}

// The first stored pass with the id, or null.
Vorel::PostFxPass* storedPass(Vorel::Window& window, const char* passId) {
    auto& passes = window.postFxPasses;
    // Callers test passId for null before they get here.
    const auto found = std::find_if(passes.begin(), passes.end(),
                                    [&](const Vorel::PostFxPass& pass) { return pass.id == passId; });
    return found == passes.end() ? nullptr : &*found;
}

// Runs `apply` on the window's record and renderer; false when either is missing.
template <typename Apply>
bool onWindow(uint32_t id, Apply&& apply) {
    // The lookup and the lambda both run inside the guard, with false as its fallback result.
    return guardCApi(false, [&] {
        Vorel::Window* window = windowWithRenderer(id);
        if (window == nullptr) {
            return false;
        }
        apply(*window, *window->renderer);
        return true;
    });
}

void storeParams(Vorel::Window& window, const char* passId, const Vorel::PostFxParams& values) {
    if (Vorel::PostFxPass* pass = storedPass(window, passId)) {
        // Merges by name: with a and b stored, patching b replaces b and leaves a as it was. When
        // no pass has the id, nothing is stored.
        for (const auto& [name, value] : values) {
            pass->params.insert_or_assign(name, value);
        }
    }
}

} // namespace

// Counts of zero or below are let through before the cast, because -1 as std::size_t would be a
// huge number and fail the limit. A count above the limit is refused before the window is looked
// up, leaving its old passes in place.
bool tesk_set_window_postfx(uint32_t id, const TeskPostFxConfig* config) {
    // No renderer can run more passes; converting them would only take time.
    return config != nullptr &&
           (config->passCount <= 0 ||
            static_cast<std::size_t>(config->passCount) <= Vorel::maxPostFxPasses) &&
           onWindow(id, [&](Vorel::Window& window, Vorel::VulkanRenderer& renderer) {
               // Converted once, so the record and the renderer get the same passes. The stored
               // list is replaced whole, not merged.
               const Vorel::PostFxConfig converted = TeskInternal::cConfigToEngine(*config);
               window.postFxEnabled = converted.enabled;
               window.postFxPasses = converted.passes;
               renderer.set_post_fx_config(converted);
           });
}

int tesk_set_window_postfx_enabled(uint32_t id, int enabled) {
    // The bool becomes 1 or 0 for C callers. The stored passes stay, so switching off and on again
    // keeps them.
    return onWindow(id, [&](Vorel::Window& window, Vorel::VulkanRenderer& renderer) {
        window.postFxEnabled = enabled != 0;
        renderer.set_post_fx_enabled(enabled != 0);
    });
}

int tesk_set_window_postfx_pass_enabled(uint32_t id, const char* passId, int enabled) {
    return passId != nullptr &&
           onWindow(id, [&](Vorel::Window& window, Vorel::VulkanRenderer& renderer) {
               renderer.set_post_fx_pass_enabled(passId, enabled != 0);
               // The renderer has been told already; an id missing from the record only skips this
               // part, and the call still returns 1.
               if (Vorel::PostFxPass* pass = storedPass(window, passId)) {
                   pass->enabled = enabled != 0;
               }
           });
}

bool tesk_set_window_postfx_param(uint32_t id, const char* passId, const TeskPostFxParam* param) {
    return passId != nullptr && param != nullptr && param->name != nullptr &&
           onWindow(id, [&](Vorel::Window& window, Vorel::VulkanRenderer& renderer) {
               const Vorel::PostFxParamValue value = TeskInternal::cParamToEngine(*param);
               renderer.set_post_fx_param(passId, param->name, value);
               // A one-entry set, so a single parameter is stored by the same merge as a patch.
               storeParams(window, passId, {{param->name, value}});
           });
}

bool tesk_patch_window_postfx_params(uint32_t id, const char* passId,
                                     const TeskPostFxParam* params, int32_t count) {
    return passId != nullptr && params != nullptr &&
           onWindow(id, [&](Vorel::Window& window, Vorel::VulkanRenderer& renderer) {
               // The values are converted once and given to both sides; stored parameters that the
               // patch does not name keep their values.
               const Vorel::PostFxParams values = TeskInternal::cParamsToEngine(params, count);
               renderer.patch_post_fx_params(passId, values);
               storeParams(window, passId, values);
           });
}
