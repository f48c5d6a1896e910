#pragma once

#include "renderer/FontMetrics.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vk {
class TexturePool;
}

namespace vkr {

struct FreeTypeFace;
class GlyphBitmap;

// One FreeType face that rasterises glyphs on demand into atlas pages, one
// page per character size. A page is an RGBA8 image in memory that doubles
// up to 4096 pixels square and is uploaded to the texture pool under
// `atlasKey` when glyphs were added: by `getTexture` at once, by `getAtlas`
// before the pool's next recording. Glyphs are rasterised at the
// character size times the raster scale; every measurement is in logical
// pixels. A glyph larger than the largest page is refused with a warning and
// never rendered. Copies share the FreeType objects. Process thread only.
class Font : public FontMetrics {
public:
    struct Info {
        std::string family;
    };
    struct Row {
        std::uint32_t width = 0;
        std::uint32_t top = 0;
        std::uint32_t height = 0;
    };
    // Codepoints below this are looked up in tables rather than hashed.
    static constexpr std::uint32_t tabledCodepoints = 256;

    struct Page {
        Page();
        std::unordered_map<std::uint64_t, Glyph> glyphs;
        // Kerning of character pairs (and boldness), in logical pixels: a
        // line asks for it at every glyph.
        std::unordered_map<std::uint64_t, float> kerning;
        // Plain glyphs (regular, no outline) of the first codepoints and the
        // kerning of regular printable ASCII pairs (NaN: not asked yet), as
        // tables: most text asks only for these, at every character.
        std::array<std::optional<Glyph>, tabledCodepoints> plainGlyphs;
        std::vector<float> asciiKerning;
        // width x height RGBA8, top row first; a 2x2 opaque white square at
        // (0, 0) serves underlines and strike-throughs.
        std::vector<std::uint8_t> pixels;
        std::uint32_t width = 128;
        std::uint32_t height = 128;
        vk::TextureHandle texture;
        std::uint64_t imageCacheId = 0;
        std::uint64_t textureCacheId = 0;
        std::uint32_t nextRow = 3;
        std::vector<Row> rows;
    };

    explicit Font(vk::TexturePool& pool);
    Font(const Font& other);
    Font& operator=(const Font&) = delete;
    ~Font() override;

    bool loadFromFile(const std::string& path);
    // The bytes are not copied: they must outlive the font and its copies.
    bool loadFromMemory(const void* data, std::size_t size, const std::string& name = {});
    // Uploads every page that was uploaded before (after the pool got a new device).
    void restoreAtlases() const;
    // Releases this font's share of the face and drops every page.
    void cleanup();
    const Info& getInfo() const { return info_; }

    const Glyph& getGlyph(std::uint32_t codepoint, std::uint32_t characterSize, bool bold,
                          float outlineThickness) const override;
    bool hasGlyph(std::uint32_t codepoint) const override;
    float getKerning(std::uint32_t first, std::uint32_t second, std::uint32_t characterSize,
                     bool bold) const override;
    float getLineSpacing(std::uint32_t characterSize) const override;
    float getAscender(std::uint32_t characterSize) const override;
    float getDescender(std::uint32_t characterSize) const override;
    float getUnderlinePosition(std::uint32_t characterSize) const override;
    float getUnderlineThickness(std::uint32_t characterSize) const override;
    float getRasterScale() const override { return rasterScale_; }
    vk::TextureHandle getTexture(std::uint32_t characterSize) const override;
    Atlas getAtlas(std::uint32_t characterSize) const override;
    std::uint64_t getImageCacheId(std::uint32_t characterSize) const override;
    std::uint64_t getTextureCacheId(std::uint32_t characterSize) const override;
    void addAtlasListener(std::uint32_t characterSize, AtlasListener listener,
                          void* owner) const override;
    void removeAtlasListener(std::uint32_t characterSize, void* owner) const override;

    // The page's texture is current, known to the pool and bound to a set.
    bool isTextureValid(std::uint32_t characterSize) const;
    // The page of a size, created empty when missing.
    const Page& page(std::uint32_t characterSize) const { return loadPage(characterSize); }
    // A new scale (<= 0 means 1) drops every page; textures stay in the pool.
    void setRasterScale(float scale);
    void setUseMipmapsForAtlas(bool useMipmaps);
    void setLightHinting(bool light);
    // The next getTexture uploads every page again.
    void invalidateAtlases();
    // The pool key of this font's page of that size.
    std::string atlasKey(std::uint32_t characterSize) const;

private:
    bool load(const std::string& subject, bool fromFile, const std::string& path,
              const void* data, std::size_t size);
    bool setCurrentSize(std::uint32_t pixelSize) const;
    // The pixel size glyphs of a character size are rasterised at; none when
    // even the em square would be larger than the largest atlas page.
    std::optional<std::uint32_t> rasterSize(std::uint32_t characterSize) const;
    Page& loadPage(std::uint32_t characterSize) const;
    std::uint32_t glyphIndex(std::uint32_t codepoint) const;
    // The page's table entry of a regular printable ASCII pair; null for
    // other pairs.
    static float* asciiKerningOf(Page& page, std::uint32_t first, std::uint32_t second, bool bold);
    float measureKerning(std::uint32_t first, std::uint32_t second, std::uint32_t characterSize,
                         bool bold) const;
    // False when the page cannot grow any further (the rect is then (0,0)-(2,2)).
    bool findGlyphRect(Page& page, std::uint32_t width, std::uint32_t height, AABB& rect) const;
    Glyph loadGlyph(std::uint32_t codepoint, std::uint32_t characterSize, bool bold,
                    float outlineThickness) const;
    void writeGlyph(Page& page, const AABB& rect, const GlyphBitmap& bitmap) const;
    bool poolAlive() const { return !poolAlive_.expired(); }
    // Before the pages (or the font) go: a deferred upload names this font.
    void cancelDeferredUploads() const;
    // Every page, with its pending upload and the page asked for last.
    void dropPages();

    vk::TexturePool& pool_;
    std::weak_ptr<int> poolAlive_;
    std::shared_ptr<FreeTypeFace> face_;
    Info info_;
    mutable std::unordered_map<std::uint32_t, Page> pages_;
    // The page asked for last: a line asks for the same size at every glyph.
    // A copy starts without it, as it points into this font's pages.
    struct LastPage {
        LastPage() = default;
        LastPage(const LastPage&) {}
        LastPage& operator=(const LastPage&) = delete;
        Page* page = nullptr;
        std::uint32_t characterSize = 0;
    };
    mutable LastPage lastPage_;
    // The face's glyph index of each codepoint asked for; the first ones,
    // where most text lives, in a table.
    static constexpr std::uint32_t unknownIndex = UINT32_MAX;
    mutable std::array<std::uint32_t, tabledCodepoints> tabledIndices_;
    mutable std::unordered_map<std::uint32_t, std::uint32_t> glyphIndices_;
    mutable std::vector<std::uint8_t> pixelBuffer_;
    bool useMipmapsForAtlas_ = true;
    bool lightHinting_ = false;
    mutable std::uint64_t lastImageCacheId_ = 0;
    float rasterScale_ = 1.0f;
};

} // namespace vkr
