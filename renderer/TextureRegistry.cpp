/*
 * Owns textures under string keys and, once retired, in a list until a submission serial
 * completes. A second map leads from a texture's address back to its key, and weak entries let
 * handles see each change: insert and take both end in point, which rewrites the entry that the
 * handles share. take gives ownership to the caller; retire accepts any texture on its own and
 * touches neither keys nor handles.
 */
#include "renderer/TextureRegistry.h"

#include "renderer/Texture.h"

#include <algorithm>

namespace vk {

TextureRegistry::~TextureRegistry() {
    clear();
}

Texture* TextureRegistry::find(const std::string& key) const {
    const auto found = textures_.find(key);
    return found == textures_.end() ? nullptr : found->second.get();
}

TextureHandle TextureRegistry::handle(const std::string& key) {
    // A new key gets an empty weak pointer here, so a first request and one whose entry has
    // expired take the same path below.
    auto& weak = handles_[key];
    std::shared_ptr<TextureHandle::Entry> entry = weak.lock();
    if (!entry) {
        entry = std::make_shared<TextureHandle::Entry>(TextureHandle::Entry{key, find(key)});
        // Only a weak reference is stored, so the map does not keep the entry alive by itself.
        weak = entry;
    }
    return TextureHandle(std::move(entry));
}

Texture& TextureRegistry::insert(const std::string& key, std::unique_ptr<Texture> texture) {
    // The texture must not be null. The move below changes the owner, not the address, so the
    // reference stays good.
    Texture& stored = *texture;
    keys_[&stored] = key;
    textures_[key] = std::move(texture);
    point(key, &stored);
    return stored;
}

std::unique_ptr<Texture> TextureRegistry::take(const std::string& key) {
    const auto found = textures_.find(key);
    if (found == textures_.end())
        return nullptr;
    std::unique_ptr<Texture> texture = std::move(found->second);
    textures_.erase(found);
    // The local still owns the texture, so its address can serve for the lookup.
    keys_.erase(texture.get());
    point(key, nullptr);
    return texture;
}

const std::string* TextureRegistry::keyOf(const Texture* texture) const {
    const auto found = keys_.find(texture);
    return found == keys_.end() ? nullptr : &found->second;
}

void TextureRegistry::retire(std::unique_ptr<Texture> texture, std::uint64_t serial) {
    // Must come before the move, which leaves the pointer null.
    retiredSet_.insert(texture.get());
    retired_.push_back({std::move(texture), serial});
}

std::size_t TextureRegistry::destroyCompleted(std::uint64_t completed) {
    // Waiting textures move to the front, completed ones to the back, each group in its old order.
    // Serials 3, 5, 4 with `completed` 4 become 5, 3, 4, and the last two go; the serials need not
    // be sorted.
    const auto done = std::stable_partition(retired_.begin(), retired_.end(),
                                            [&](const Retired& r) { return r.serial > completed; });
    const auto count = static_cast<std::size_t>(retired_.end() - done);
    for (auto it = done; it != retired_.end(); ++it)
        retiredSet_.erase(it->texture.get());
    retired_.erase(done, retired_.end());
    return count;
}

bool TextureRegistry::isRetired(const Texture* texture) const {
    return retiredSet_.contains(texture);
}

std::uint64_t TextureRegistry::lastRetiredSerial() const {
    std::uint64_t last = 0;
    // The list follows the order of the retire calls, not of the serials, so all of it is
    // searched.
    for (const Retired& r : retired_)
        last = std::max(last, r.serial);
    return last;
}

std::size_t TextureRegistry::clear() {
    const std::size_t count = textures_.size() + retired_.size();
    retired_.clear();
    retiredSet_.clear();
    // Handles stay registered: a key filled again (after a recovery) reaches them.
    std::erase_if(handles_, [](auto& named) {
        const auto entry = named.second.lock();
        if (entry)
            entry->texture = nullptr;
        return !entry;
    });
    keys_.clear();
    textures_.clear();
    return count;
}

void TextureRegistry::point(const std::string& key, Texture* texture) {
    const auto found = handles_.find(key);
    if (found == handles_.end())
        return;
    // An expired entry is dropped rather than updated; handle makes a new one on demand.
    if (const auto entry = found->second.lock())
        entry->texture = texture;
    else
        handles_.erase(found);
}

} // namespace vk
