#pragma once

#include "app/AABB.h"
#include "scene/SceneTexture.h"

#include <cstdint>

namespace Vorel {

// One rasterised glyph as text layout sees it, in logical pixels relative to
// the pen on the baseline (y down), and where it sits in its atlas page.
struct TextGlyph {
    float advance = 0.0f;
    std::int32_t lsbDelta = 0;
    std::int32_t rsbDelta = 0;
    AABB bounds;
    AABB textureRect;
};

// What text layout and text meshes need of a font: glyph metrics, kerning,
// vertical metrics and the atlas page of a character size. The queries fill
// the font's caches, hence not const. Process thread only.
class TextFont {
public:
    // Called when the atlas texture of a page is created or re-uploaded.
    using AtlasListener = void (*)(void* owner);

    virtual ~TextFont() = default;
    virtual const TextGlyph& getGlyph(std::uint32_t codepoint, std::uint32_t characterSize,
                                      bool bold, float outlineThickness) = 0;
    virtual float getKerning(std::uint32_t first, std::uint32_t second,
                             std::uint32_t characterSize, bool bold) = 0;
    virtual float getLineSpacing(std::uint32_t characterSize) = 0;
    virtual float getAscender(std::uint32_t characterSize) = 0;
    virtual float getDescender(std::uint32_t characterSize) = 0;
    virtual float getUnderlinePosition(std::uint32_t characterSize) = 0;
    virtual float getUnderlineThickness(std::uint32_t characterSize) = 0;
    virtual float getRasterScale() const = 0;
    // Null when the page has no texture (yet).
    virtual SceneTexture* getTexture(std::uint32_t characterSize) = 0;
    // Grows whenever a glyph is written into the page.
    virtual std::uint64_t getImageCacheId(std::uint32_t characterSize) = 0;
    // The image cache id the page's texture was last uploaded from.
    virtual std::uint64_t getTextureCacheId(std::uint32_t characterSize) = 0;
    virtual void addAtlasListener(std::uint32_t characterSize, AtlasListener listener,
                                  void* owner) = 0;
    virtual void removeAtlasListener(std::uint32_t characterSize, void* owner) = 0;
};

} // namespace Vorel
