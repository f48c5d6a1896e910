#pragma once

#include "renderer/PixelBytes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vorel {

// The process-wide image store: RGBA8 images by key, compared byte for byte.
// No lock: process thread only. Entries are shared and never changed, so
// work off the process thread may read one while the store moves on.
class ImageOps {
public:
    struct Image {
        // Four bytes per pixel, R, G, B, A; rows top to bottom, unpadded.
        PixelBytes pixels;
        std::int32_t width = 0;
        std::int32_t height = 0;
        // Colour already multiplied by alpha (a gradient and what derives
        // from one): its texture must not multiply again.
        bool premultiplied = false;
    };

    // A quarter of the machine's physical memory: what one process's
    // pictures may hold while their textures, uploads and the work making
    // the next one need as much again.
    static std::uint64_t defaultBudget();

    explicit ImageOps(std::uint64_t budgetBytes = defaultBudget());

    // Replaces an entry of the same key.
    void put(const std::string& key, Image image);
    void put(const std::string& key, std::shared_ptr<const Image> image);
    // Null when absent.
    const Image* find(const std::string& key) const;
    // The same entry, kept alive for its holder.
    std::shared_ptr<const Image> share(const std::string& key) const;
    bool erase(const std::string& key);

    // Whether an image of that many pixel bytes stored under the key keeps
    // the pixel bytes of all entries within the budget.
    bool fits(const std::string& key, std::uint64_t bytes) const;
    std::uint64_t budget() const { return budget_; }
    std::uint64_t bytesStored() const { return bytesStored_; }

private:
    std::unordered_map<std::string, std::shared_ptr<const Image>> images_;
    std::uint64_t budget_;
    std::uint64_t bytesStored_ = 0;
};

// Created empty on first use (safely, should threads race), destroyed at exit.
ImageOps& ImageOpsGlobal();

// Width and height of at least 1 and width x height x 4 pixel bytes.
bool isWellFormed(const ImageOps::Image& image);

} // namespace Vorel
