/*
 * Turns a font name into a loaded, shared Font and remembers it under that name. ensure tries one
 * source after another and stores only a font that loaded, so the map holds no null and the loops
 * over it need no check. Scale changes and atlas restores reach just the fonts still in the map,
 * not those that live on with a user after clear.
 */
#include "renderer/FontCache.h"

#include "assets/Assets.h"
#include "renderer/Font.h"
#include "renderer/FontFileLookup.h"

#include <cmath>
#include <filesystem>
#include <iostream>

namespace vkr {

FontCache::FontCache() = default;

FontCache::~FontCache() = default;

std::shared_ptr<Font> FontCache::ensure(const std::string& name, vk::TexturePool& pool,
                                        const Vorel::Assets* assets, float initialScale) {
    // A hit returns before pool, assets and initialScale are looked at.
    if (auto cached = find(name))
        return cached;
    std::shared_ptr<Font> font = assets ? fromAsset(name, pool, *assets) : nullptr;
    if (!font)
        font = fromFile(name, pool);
    if (!font) {
        const std::string matched = matchFontFile(name);
        if (!matched.empty())
            font = fromFile(matched, pool);
    }
    if (!font) {
        std::cerr << "[vorel] font resolution failed for '" << name << "'\n";
        return nullptr;
    }
    font->setRasterScale(initialScale);
    // Keyed by the requested name, not the matched path: two names that match one file get
    // separate fonts.
    fonts_[name] = font;
    return font;
}

std::shared_ptr<Font> FontCache::find(const std::string& name) const {
    const auto found = fonts_.find(name);
    return found == fonts_.end() ? nullptr : found->second;
}

void FontCache::setRasterScale(float scale) {
    // 0.5 and NaN both become 1. A step from 1.5 to 1.50005 is then ignored, since a new scale
    // drops every atlas page.
    const float next = scale > 1.0f ? scale : 1.0f;
    if (std::fabs(rasterScale_ - next) < 0.0001f)
        return;
    rasterScale_ = next;
    for (const auto& [name, font] : fonts_)
        font->setRasterScale(next);
}

void FontCache::restoreAtlases() const {
    for (const auto& [name, font] : fonts_)
        font->restoreAtlases();
}

void FontCache::clear() {
    fonts_.clear();
}

std::shared_ptr<Font> FontCache::fromAsset(const std::string& name, vk::TexturePool& pool,
                                           const Vorel::Assets& assets) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    if (!assets.get(*bytes, name))
        return nullptr;
    // The face reads the bytes in place: they live exactly as long as the font.
    std::shared_ptr<Font> font(new Font(pool), [bytes](Font* loaded) { delete loaded; });
    return font->loadFromMemory(bytes->data(), bytes->size(), name) ? font : nullptr;
}

std::shared_ptr<Font> FontCache::fromFile(const std::string& path, vk::TexturePool& pool) {
    // With an error_code, a failed status query gives false instead of throwing.
    std::error_code error;
    // A device, FIFO or directory could block or mislead the face loader.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return nullptr;
    auto font = std::make_shared<Font>(pool);
    return font->loadFromFile(path) ? font : nullptr;
}

} // namespace vkr
