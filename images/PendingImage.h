#pragma once

#include "images/ImageOps.h"
#include "renderer/TextureSemantic.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace Vorel {

// A producing call checked and captured on the process thread, its pixels
// still to be made: by any thread, then stored and uploaded by the process
// thread under the normalised key.
class PendingImage {
public:
    // Empty when the pixels cannot be made (an undecodable file) or `stop`
    // asked before they were done.
    using Maker = std::function<std::optional<ImageOps::Image>(std::stop_token stop)>;

    // `dataTexture`: the texture takes the pixels unchanged, else as colour.
    PendingImage(std::uint32_t windowId, std::string key, bool mipmaps, bool dataTexture,
                 Maker maker);

    std::optional<ImageOps::Image> make(std::stop_token stop) const;
    // Uploads to the window first, so that a failing upload (which throws)
    // leaves the store as it was; a window gone meanwhile gets no texture.
    // The key.
    std::string store(ImageOps::Image image) const;
    // Told how storing over frames ended: no failure (the key is stored)
    // or the failed upload's text (the store is as it was).
    using Stored = std::function<void(std::optional<std::string> failure)>;
    // store, with an image too large for one frame uploaded over several
    // (TexturePool::stream_from_rgba): the store takes it once its texture
    // is complete. Throws what fails at once.
    void storeOverFrames(ImageOps::Image image, Stored stored) const;
    const std::string& key() const { return key_; }
    // make and store on the calling thread.
    std::optional<std::string> produce() const;

private:
    vkr::TextureSemantic semanticOf(const ImageOps::Image& image) const;

    std::uint32_t windowId_;
    std::string key_;
    bool mipmaps_;
    bool dataTexture_;
    Maker maker_;
};

} // namespace Vorel
