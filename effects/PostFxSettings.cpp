/*
 * Keeps the configuration and two stale flags that tell the owner what to rebuild before the next
 * use. Edits go through findPass(), which takes the first pass with an id, and an unknown id is
 * ignored. The flags start lowered, since an empty configuration needs no GPU objects, and they
 * stay raised until one of the mark...Built() calls lowers them.
 */
#include "effects/PostFxSettings.h"

#include <algorithm>

namespace Vorel {

void PostFxSettings::setConfig(const PostFxConfig& config) {
    config_ = config;
    markAllStale();
}

void PostFxSettings::setEnabled(bool enabled) {
    if (enabled == config_.enabled) {
        return;
    }
    config_.enabled = enabled;
    markAllStale();
}

void PostFxSettings::setPassEnabled(const std::string& passId, bool enabled) {
    PostFxPass* pass = findPass(passId);
    if (pass == nullptr || pass->enabled == enabled) {
        return;
    }
    // Taken before the write so the two states can be compared. With A on and B off, switching B
    // on raises nothing; switching both off raises the flags at the second call.
    const bool anyBefore = anyPassEnabled();
    pass->enabled = enabled;
    if (config_.enabled && anyBefore != anyPassEnabled()) {
        markAllStale();
    }
}

void PostFxSettings::setParam(const std::string& passId, const std::string& name,
                              const PostFxParamValue& value) {
    // No flag is raised: a new parameter value does not call for a rebuild.
    if (PostFxPass* pass = findPass(passId)) {
        pass->params.insert_or_assign(name, value);
    }
}

void PostFxSettings::patchParams(const std::string& passId, const PostFxParams& values) {
    if (PostFxPass* pass = findPass(passId)) {
        for (const auto& [name, value] : values) {
            pass->params.insert_or_assign(name, value);
        }
    }
}

void PostFxSettings::clearConfig() {
    config_ = {};
    markAllStale();
}

bool PostFxSettings::active() const {
    return config_.enabled && anyPassEnabled();
}

// The pointer reaches into config_.passes, so it must not be kept across setConfig() or
// clearConfig().
PostFxPass* PostFxSettings::findPass(const std::string& passId) {
    const auto index = passIndex(passId);
    return index ? &config_.passes[*index] : nullptr;
}

std::optional<std::size_t> PostFxSettings::passIndex(const std::string& passId) const {
    const auto found = std::find_if(config_.passes.begin(), config_.passes.end(),
                                    [&](const PostFxPass& pass) { return pass.id == passId; });
    if (found == config_.passes.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - config_.passes.begin());
}

bool PostFxSettings::anyPassEnabled() const {
    return std::any_of(config_.passes.begin(), config_.passes.end(),
                       [](const PostFxPass& pass) { return pass.enabled; });
}

void PostFxSettings::markBuilt() {
    passesDirty_ = false;
    resourcesDirty_ = false;
}

void PostFxSettings::markAllStale() {
    passesDirty_ = true;
    resourcesDirty_ = true;
}

} // namespace Vorel
