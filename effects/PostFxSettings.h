#pragma once

#include "renderer/PostFxConfig.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Vorel {

// A window's post-processing configuration as the backend keeps it, with
// what changed since the GPU objects were last built: the passes (rebuild
// them) and the shared resources (destroy and make them again).
class PostFxSettings {
public:
    // Takes a copy even when nothing changed; both flags are raised.
    void setConfig(const PostFxConfig& config);
    // A change raises both flags.
    void setEnabled(bool enabled);
    // Switches the first pass with the id. While post-processing is on,
    // the flags rise only when the first pass comes on or the last goes off:
    // a pass switched among others is simply skipped or drawn.
    void setPassEnabled(const std::string& passId, bool enabled);
    // Inserts or replaces a parameter of the first pass with the id, of
    // whatever type it held before.
    void setParam(const std::string& passId, const std::string& name,
                  const PostFxParamValue& value);
    void patchParams(const std::string& passId, const PostFxParams& values);
    // Off and empty; both flags are raised.
    void clearConfig();

    bool enabled() const { return config_.enabled; }
    const std::vector<PostFxPass>& passes() const { return config_.passes; }
    // On, with at least one pass on.
    bool active() const;
    bool passesDirty() const { return passesDirty_; }
    bool resourcesDirty() const { return resourcesDirty_; }
    // The index of the first pass with the id.
    std::optional<std::size_t> passIndex(const std::string& passId) const;

    // The GPU objects were built for the current configuration.
    void markBuilt();
    void markResourcesBuilt() { resourcesDirty_ = false; }
    void markPassesBuilt() { passesDirty_ = false; }
    // The passes' GPU objects name what is gone (targets, shared resources).
    void markPassesStale() { passesDirty_ = true; }
    void markAllStale();

private:
    PostFxPass* findPass(const std::string& passId);
    bool anyPassEnabled() const;

    PostFxConfig config_;
    bool passesDirty_ = false;
    bool resourcesDirty_ = false;
};

} // namespace Vorel
