#pragma once

#include "renderer/Glyph.h"
#include "renderer/TextureHandle.h"

#include <cstdint>
#include <string>

namespace vk {
class Texture;
}

namespace vkr {

// What text layout and text meshes ask of a font. Sizes are character sizes
// in logical pixels; each size has one atlas page. The queries are const but
// fill the font's glyph and atlas caches as a side effect. Process thread only.
class FontMetrics {
public:
    // Told when the atlas texture of a page is created or uploaded again.
    using AtlasListener = void (*)(void* owner, const std::string& atlasKey, vk::Texture& texture);

    virtual ~FontMetrics() = default;

    // The cached glyph; the reference lives until the page is dropped (a new
    // raster scale, a reload, the font's end). Without a face: an empty glyph.
    virtual const Glyph& getGlyph(std::uint32_t codepoint, std::uint32_t characterSize, bool bold,
                                  float outlineThickness) const = 0;
    virtual bool hasGlyph(std::uint32_t codepoint) const = 0;
    // Pen adjustment between two codepoints; 0 when either is 0.
    virtual float getKerning(std::uint32_t first, std::uint32_t second,
                             std::uint32_t characterSize, bool bold) const = 0;
    // Vertical metrics in pixels of that size; the descender is negative
    // below the baseline.
    virtual float getLineSpacing(std::uint32_t characterSize) const = 0;
    virtual float getAscender(std::uint32_t characterSize) const = 0;
    virtual float getDescender(std::uint32_t characterSize) const = 0;
    virtual float getUnderlinePosition(std::uint32_t characterSize) const = 0;
    virtual float getUnderlineThickness(std::uint32_t characterSize) const = 0;
    // Glyphs are rasterised at character size times this; text snaps pen
    // positions to that grid.
    virtual float getRasterScale() const = 0;

    // The page's atlas texture, uploaded when glyphs were added since the last
    // upload; resolves to null without a usable texture pool.
    virtual vk::TextureHandle getTexture(std::uint32_t characterSize) const = 0;
    // What a text lays its glyphs out against: the handle of the page's
    // texture and the page's size in pixels. The page is uploaded before the
    // next recording when glyphs were added, once however many texts added
    // them; the handle names nothing without a usable texture pool.
    struct Atlas {
        vk::TextureHandle texture;
        Point size;
    };
    virtual Atlas getAtlas(std::uint32_t characterSize) const = 0;
    // Moves whenever a glyph is written into the page.
    virtual std::uint64_t getImageCacheId(std::uint32_t characterSize) const = 0;
    // The image cache id the atlas texture was last uploaded from; 0 for never.
    virtual std::uint64_t getTextureCacheId(std::uint32_t characterSize) const = 0;
    virtual void addAtlasListener(std::uint32_t characterSize, AtlasListener listener,
                                  void* owner) const = 0;
    // Removes every registration of that owner for the size.
    virtual void removeAtlasListener(std::uint32_t characterSize, void* owner) const = 0;
};

} // namespace vkr
