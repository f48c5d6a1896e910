#pragma once

#include "renderer/TextureHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vk {

class Texture;

// The bookkeeping of a texture pool without any GPU work: which texture lives
// under which key, the handles that follow each key, and the retired textures
// waiting for their submission serial. A key is either absent or holds a
// texture; lookups by key and by texture are hash lookups.
class TextureRegistry {
public:
    TextureRegistry() = default;
    ~TextureRegistry();
    TextureRegistry(const TextureRegistry&) = delete;
    TextureRegistry& operator=(const TextureRegistry&) = delete;

    // The texture under the key; null when the key is absent.
    Texture* find(const std::string& key) const;
    // A handle that follows the key: it resolves to whatever texture the key
    // holds from now on, and to null while it holds none.
    TextureHandle handle(const std::string& key);
    // Enters a texture under an absent key and points the key's handles at it.
    Texture& insert(const std::string& key, std::unique_ptr<Texture> texture);
    // Takes the key's texture out (the key becomes absent, its handles null);
    // null when the key is absent.
    std::unique_ptr<Texture> take(const std::string& key);
    // The key a live texture is under; null for any other pointer.
    const std::string* keyOf(const Texture* texture) const;

    // Keeps a texture until serial `serial` has completed.
    void retire(std::unique_ptr<Texture> texture, std::uint64_t serial);
    // Destroys the retired textures whose serial is at most `completed`, in
    // retirement order; returns how many.
    std::size_t destroyCompleted(std::uint64_t completed);
    bool isRetired(const Texture* texture) const;
    bool hasRetired() const { return !retired_.empty(); }
    // The serial the retired textures wait for at most; 0 when none.
    std::uint64_t lastRetiredSerial() const;

    // Destroys every texture, live and retired, and clears every handle (which
    // still follows its key); returns how many textures were destroyed.
    std::size_t clear();

private:
    struct Retired {
        std::unique_ptr<Texture> texture;
        std::uint64_t serial = 0;
    };

    void point(const std::string& key, Texture* texture);

    std::unordered_map<std::string, std::unique_ptr<Texture>> textures_;
    std::unordered_map<const Texture*, std::string> keys_;
    std::unordered_map<std::string, std::weak_ptr<TextureHandle::Entry>> handles_;
    std::vector<Retired> retired_;
    std::unordered_set<const Texture*> retiredSet_;
};

} // namespace vk
