#include "effects/PostFxSettings.h"

#include <algorithm>

namespace Vorel {

void PostFxSettings::setConfig(const PostFxConfig& config) {
    config_ = config;
    markDirty();
}

void PostFxSettings::setEnabled(bool enabled) {
    if (enabled == config_.enabled) {
        return;
    }
    config_.enabled = enabled;
    markDirty();
}

void PostFxSettings::setPassEnabled(const std::string& passId, bool enabled) {
    PostFxPass* pass = findPass(passId);
    if (pass == nullptr || pass->enabled == enabled) {
        return;
    }
    const bool anyBefore = anyPassEnabled();
    pass->enabled = enabled;
    if (config_.enabled && anyBefore != anyPassEnabled()) {
        markDirty();
    }
}

void PostFxSettings::setParam(const std::string& passId, const std::string& name,
                              const PostFxParamValue& value) {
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

bool PostFxSettings::active() const {
    return config_.enabled && anyPassEnabled();
}

PostFxPass* PostFxSettings::findPass(const std::string& passId) {
    const auto found = std::find_if(config_.passes.begin(), config_.passes.end(),
                                    [&](const PostFxPass& pass) { return pass.id == passId; });
    return found == config_.passes.end() ? nullptr : &*found;
}

bool PostFxSettings::anyPassEnabled() const {
    return std::any_of(config_.passes.begin(), config_.passes.end(),
                       [](const PostFxPass& pass) { return pass.enabled; });
}

void PostFxSettings::markBuilt() {
    passesDirty_ = false;
    resourcesDirty_ = false;
}

void PostFxSettings::markDirty() {
    passesDirty_ = true;
    resourcesDirty_ = true;
}

} // namespace Vorel
