#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vorel {

// The process-wide image store: RGBA8 images by key, compared byte for byte.
// No lock: process thread only.
class ImageOps {
public:
    struct Image {
        // Four bytes per pixel, R, G, B, A; rows top to bottom, unpadded.
        std::vector<std::uint8_t> pixels;
        std::int32_t width = 0;
        std::int32_t height = 0;
        // Colour already multiplied by alpha (a gradient and what derives
        // from one): its texture must not multiply again.
        bool premultiplied = false;
    };

    // Replaces an entry of the same key.
    void put(const std::string& key, Image image);
    // Null when absent.
    const Image* find(const std::string& key) const;
    bool erase(const std::string& key);

private:
    std::unordered_map<std::string, Image> images_;
};

// Created empty on first use (safely, should threads race), destroyed at exit.
ImageOps& ImageOpsGlobal();

// Width and height of at least 1 and width x height x 4 pixel bytes.
bool isWellFormed(const ImageOps::Image& image);

} // namespace Vorel
