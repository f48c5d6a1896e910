#pragma once

#include <memory>
#include <string>

namespace vk {

class Texture;

// How whatever draws holds its GPU resources, so that nothing it keeps can
// dangle after unloading, render-target replacement or device recovery:
//
// - Textures: a handle names the texture-pool entry of one key, not a texture
//   object. The pool points the entry at the texture it keeps under the key
//   now (also a replaced render target, or a texture created again after
//   recovery) and clears it the moment that texture is retired, unloaded or
//   the pool loses its device. Resolving is one pointer read; a cleared handle
//   resolves to null and the draw binds the default texture instead, so a
//   retired texture is never sampled.
// - Fonts: shared (std::shared_ptr) by the renderer's font cache and the texts
//   that use them. The pool object and the font cache outlive a recovery (only
//   the pool's device changes), and the fonts' atlas pages, held through
//   handles, are uploaded again from their pixels on next use.
// - Pipelines: a draw keeps the shader key (vertex path, fragment path, blend
//   mode); the recording resolves it through the current shader pool, never
//   through a pipeline object kept from an earlier generation or device.
class TextureHandle {
public:
    TextureHandle() = default;

    // The texture under the key now; null when there is none.
    Texture* get() const { return entry_ ? entry_->texture : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    // Empty for a handle that names no entry. Inline: every recorded draw asks.
    const std::string& key() const {
        static const std::string none;
        return entry_ ? entry_->key : none;
    }
    // Both name the same pool entry (or none).
    bool operator==(const TextureHandle& other) const { return entry_ == other.entry_; }

    // What the pool and its handles share for one key.
    struct Entry {
        std::string key;
        Texture* texture = nullptr;
    };
    explicit TextureHandle(std::shared_ptr<Entry> entry)
        : entry_(std::move(entry)) {}

private:
    std::shared_ptr<Entry> entry_;
};

} // namespace vk
