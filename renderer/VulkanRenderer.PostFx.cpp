/*
 * Forwards post-processing calls to post_fx_backend, which may be absent. Without a backend the
 * setters do nothing and do not remember the value, so settings made before it exists have to be
 * sent again by the caller.
 */
#include "renderer/VulkanRenderer.h"

// Post-processing settings pass straight to the backend, which keeps them
// across swapchain rebuilds and device loss.
namespace Vorel {

void VulkanRenderer::set_post_fx_config(const PostFxConfig& config) {
    if (post_fx_backend)
        post_fx_backend->setConfig(config);
}

void VulkanRenderer::set_post_fx_enabled(bool enabled) {
    if (post_fx_backend)
        post_fx_backend->setEnabled(enabled);
}

void VulkanRenderer::set_post_fx_pass_enabled(const std::string& passId, bool enabled) {
    if (post_fx_backend)
        post_fx_backend->setPassEnabled(passId, enabled);
}

void VulkanRenderer::set_post_fx_param(const std::string& passId, const std::string& name,
                                       const PostFxParamValue& value) {
    if (post_fx_backend)
        post_fx_backend->setParam(passId, name, value);
}

// Also false when there is no backend, so callers need no separate check for one.
bool VulkanRenderer::has_active_post_fx() const {
    return post_fx_backend && post_fx_backend->active();
}

void VulkanRenderer::clear_post_fx() {
    if (post_fx_backend)
        post_fx_backend->clearConfig();
}

void VulkanRenderer::patch_post_fx_params(const std::string& passId, const PostFxParams& values) {
    if (post_fx_backend)
        post_fx_backend->patchParams(passId, values);
}

} // namespace Vorel
