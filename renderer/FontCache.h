#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Vorel {
class Assets;
}

namespace vk {
class TexturePool;
}

namespace vkr {

class Font;

// The fonts of one renderer by the name they were asked for, shared with the
// texts that use them. A name resolves, in order, as an asset, as a regular
// file and through Fontconfig; failures are not cached. Fonts live as long as
// the cache or their last user, all at one raster scale. Process thread only.
class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The cached font, or one loaded for the pool at `initialScale`; null
    // (after a line on standard error) when the name resolves to nothing.
    std::shared_ptr<Font> ensure(const std::string& name, vk::TexturePool& pool,
                                 const Vorel::Assets* assets, float initialScale);
    std::shared_ptr<Font> find(const std::string& name) const;
    // At least 1; changes reach every cached font.
    void setRasterScale(float scale);
    float rasterScale() const { return rasterScale_; }
    // Uploads every page that holds glyphs (after the pool got a new device).
    void restoreAtlases() const;
    void clear();

private:
    static std::shared_ptr<Font> fromAsset(const std::string& name, vk::TexturePool& pool,
                                           const Vorel::Assets& assets);
    static std::shared_ptr<Font> fromFile(const std::string& path, vk::TexturePool& pool);

    std::unordered_map<std::string, std::shared_ptr<Font>> fonts_;
    float rasterScale_ = 1.0f;
};

} // namespace vkr
