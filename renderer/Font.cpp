/*
 * Loads fonts through FreeType and packs their rendered glyphs into RGBA atlas pages, one for each
 * character size. The first request for a glyph renders it in loadGlyph(), which finds it a place
 * with findGlyphRect(), copies it there with writeGlyph() and gives the page a new imageCacheId.
 * getTexture() uploads a page when its textureCacheId differs from that id, so glyphs should be
 * asked for before the texture that is to show them. Const methods fill these caches too and
 * change the current size of the face, which copies of a font share.
 */
#include "renderer/Font.h"

#include "app/Debug.h"
#include "app/Logger.h"
#include "renderer/GlyphBitmap.h"
#include "renderer/Texture.h"
#include "renderer/TexturePool.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>

namespace vkr {

// The FreeType objects one font and its copies share; freed with the last.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;

    FreeTypeFace() = default;
    // Two owners would free the same objects twice, so fonts share one instance instead.
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    ~FreeTypeFace() {
        // The stroker and the face belong to the library, so they go before it. A load that failed
        // halfway leaves some of the three null.
        if (stroker)
            FT_Stroker_Done(stroker);
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

constexpr std::uint32_t maxAtlasSide = 4096;
// Empty pixels on each side of a glyph, which keep texture filtering from picking up its
// neighbours. A glyph of 10 x 12 pixels takes a block of 14 x 16.
constexpr std::uint32_t glyphMargin = 2;
// Where a new page opens its first row: below the white square and a gap.
constexpr std::uint32_t firstRowTop = 3;

struct GlyphDone {
    void operator()(FT_GlyphRec_* glyph) const { FT_Done_Glyph(glyph); }
};
using GlyphPtr = std::unique_ptr<FT_GlyphRec_, GlyphDone>;

std::uint64_t glyphKey(std::uint32_t index, bool bold, float outlineThickness) {
    // The outline's bits fill the upper half, bold is bit 31 and the glyph index lies below it:
    // glyph 36 in bold without an outline is 0x80000024. Using the bits of the float gives even a
    // NaN a key that can be found again.
    return (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(outlineThickness)) << 32) |
           (bold ? 0x80000000ull : 0) | index;
}

// A shelf row is a tenth taller than the block that opens it.
std::uint64_t rowHeightFor(std::uint64_t blockHeight) {
    // The division rounds down: a block of 20 gets a row of 22, one of 9 a row of 9.
    return blockHeight + blockHeight / 10;
}

// Whether a glyph of that many pixels, margin added, fits an empty page of
// the largest size.
bool fitsLargestPage(std::uint64_t width, std::uint64_t height) {
    // Strict like the growth test in findGlyphRect(), so that a glyph accepted here can be placed
    // on an empty page. The widest is 4091 pixels; the tallest is 3716, whose block of 3720 makes
    // a row of 4092 below the first 3 pixels.
    return width + 2 * glyphMargin < maxAtlasSide &&
           firstRowTop + rowHeightFor(height + 2 * glyphMargin) < maxAtlasSide;
}

// Whether the pixel box the glyph's outline covers once rendered fits an
// empty page of the largest size.
bool outlineFitsLargestPage(FT_Glyph glyph) {
    FT_BBox box;
    // The control box encloses the outline's control points, so it is never smaller than the ink
    // but may be larger.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
    // A negative extent would turn into a huge unsigned number, hence the lower bound of 0.
    return fitsLargestPage(static_cast<std::uint64_t>(std::max<FT_Pos>(box.xMax - box.xMin, 0)),
                           static_cast<std::uint64_t>(std::max<FT_Pos>(box.yMax - box.yMin, 0)));
}

void warnTooLarge(std::uint32_t codepoint, std::uint32_t characterSize) {
    // Room enough for any 32-bit value: "U+", eight hexadecimal digits and the terminator take 11
    // characters.
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codepoint));
    const std::string side = std::to_string(maxAtlasSide);
    Logger::warn(std::string("Glyph ") + name + " of character size " +
                 std::to_string(characterSize) + " does not fit a glyph atlas page (" + side +
                 " x " + side + " pixels); it is not drawn");
}

// The stroke radius in 26.6 pixels; a radius beyond the largest page makes a
// glyph too large for it anyway.
FT_Fixed strokeRadius(float outlineThickness) {
    const float bound = static_cast<float>(maxAtlasSide);
    // 1.5 pixels become 96. The clamp keeps the conversion in range for huge and infinite values,
    // but a NaN passes through it, so the caller must sort that out first.
    return static_cast<FT_Fixed>(std::clamp(outlineThickness, -bound, bound) * 64);
}

} // namespace

Font::Page::Page() {
    // Everything starts transparent, except for a white opaque square of 2 x 2 pixels in the top
    // left corner.
    pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::uint32_t y = 0; y < 2; ++y)
        std::memset(&pixels[y * width * 4], 255, 2 * 4);
}

Font::Font(vk::TexturePool& pool)
    : pool_(pool)
    , poolAlive_(pool.liveness()) {
    tabledIndices_.fill(unknownIndex);
}

// The copy shares the FreeType objects but has pages of its own. Atlas keys contain the font's
// address, so what it uploads later goes under other keys than the original's.
Font::Font(const Font& other) = default;

Font::~Font() {
    // A deferred upload calls back into this font through a captured pointer.
    cancelDeferredUploads();
}

bool Font::loadFromFile(const std::string& path) {
    return load("font \"" + path + "\"", true, path, nullptr, 0);
}

// FreeType reads from the buffer without copying it, so the data must stay alive until the font
// and all its copies have let go of the face.
bool Font::loadFromMemory(const void* data, std::size_t size, const std::string& name) {
    const std::string subject =
        name.empty() ? "font from memory" : "font \"" + name + "\" from memory";
    return load(subject, false, {}, data, size);
}

void Font::restoreAtlases() const {
    for (const auto& [size, target] : pages_) {
        // A page with an empty key has never had a texture. The sizes come from pages_ itself, so
        // getTexture() adds no page while the loop runs.
        if (!target.texture.key().empty())
            getTexture(size);
    }
}

void Font::cleanup() {
    dropPages();
    face_.reset();
    // Glyph indices belong to one face and would pick wrong glyphs from the next.
    tabledIndices_.fill(unknownIndex);
    glyphIndices_.clear();
}

// References returned by getGlyph() point into the pages and end here. The uploads are cancelled
// first because their keys are made from the sizes in pages_.
void Font::dropPages() {
    cancelDeferredUploads();
    pages_.clear();
    // Points into pages_, so it would dangle.
    lastPage_.page = nullptr;
    pixelBuffer_.clear();
    pixelBuffer_.shrink_to_fit();
}

bool Font::load(const std::string& subject, bool fromFile, const std::string& path,
                const void* data, std::size_t size) {
    // The old font is gone even if the new one fails to load. The font then has no face, and the
    // getters return their fallback values.
    cleanup();
    const auto fail = [&](const char* reason) {
        Logger::error("Failed to load " + subject + " (" + reason + ")");
        return false;
    };
    // Owns whatever has been created so far, so each early return frees it.
    auto loaded = std::make_shared<FreeTypeFace>();
    if (FT_Init_FreeType(&loaded->library) != 0) {
        // Nulled so that the destructor does not release something that was never created.
        loaded->library = nullptr;
        return fail("failed to initialize FreeType");
    }
    // FT_Long may be narrower than size_t. A size it cannot hold fails here instead of reaching
    // FreeType cut short.
    const bool opened =
        fromFile ? FT_New_Face(loaded->library, path.c_str(), 0, &loaded->face) == 0
                 : size <= static_cast<std::size_t>(std::numeric_limits<FT_Long>::max()) &&
                       FT_New_Memory_Face(loaded->library, static_cast<const FT_Byte*>(data),
                                          static_cast<FT_Long>(size), 0, &loaded->face) == 0;
    if (!opened) {
        loaded->face = nullptr;
        return fail("failed to create the font face");
    }
    if (FT_Stroker_New(loaded->library, &loaded->stroker) != 0) {
        loaded->stroker = nullptr;
        return fail("failed to create the stroker");
    }
    // Glyphs are looked up by Unicode codepoint, so a face without such a character map is of no
    // use.
    if (FT_Select_Charmap(loaded->face, FT_ENCODING_UNICODE) != 0)
        return fail("failed to set the Unicode character set");
    info_.family = loaded->face->family_name ? loaded->face->family_name : "";
    // Set only once every step has succeeded, so a non-null face_ comes with a stroker and a
    // Unicode map.
    face_ = std::move(loaded);
    return true;
}

const Glyph& Font::getGlyph(std::uint32_t codepoint, std::uint32_t characterSize, bool bold,
                            float outlineThickness) const {
    static const Glyph empty{};
    if (!face_)
        return empty;
    Page& target = loadPage(characterSize);
    // Plain glyphs of low codepoints have a direct table, which saves making the key and searching
    // for it.
    const bool plain = !bold && outlineThickness == 0.0f && codepoint < tabledCodepoints;
    if (plain && target.plainGlyphs[codepoint])
        return *target.plainGlyphs[codepoint];
    // Keyed by glyph index rather than codepoint: all characters the font lacks have index 0 and
    // share one rendered glyph.
    const std::uint64_t key = glyphKey(glyphIndex(codepoint), bold, outlineThickness);
    auto found = target.glyphs.find(key);
    if (found == target.glyphs.end())
        found = target.glyphs
                    .emplace(key, loadGlyph(codepoint, characterSize, bold, outlineThickness))
                    .first;
    if (plain)
        target.plainGlyphs[codepoint] = found->second;
    return found->second;
}

bool Font::hasGlyph(std::uint32_t codepoint) const {
    // Index 0 is the font's glyph for missing characters.
    return face_ && glyphIndex(codepoint) != 0;
}

float Font::getKerning(std::uint32_t first, std::uint32_t second, std::uint32_t characterSize,
                       bool bold) const {
    if (first == 0 || second == 0 || !face_)
        return 0.0f;
    Page& target = loadPage(characterSize);
    if (float* const tabled = asciiKerningOf(target, first, second, bold)) {
        // NaN marks a pair not measured yet. The pointer stays valid during the measurement, which
        // may add glyphs to the page but leaves this table alone.
        if (std::isnan(*tabled))
            *tabled = measureKerning(first, second, characterSize, bold);
        return *tabled;
    }
    // Codepoints take 21 bits.
    const std::uint64_t key = (static_cast<std::uint64_t>(first) << 22) |
                              (static_cast<std::uint64_t>(second) << 1) | (bold ? 1 : 0);
    if (const auto found = target.kerning.find(key); found != target.kerning.end())
        return found->second;
    const float kerning = measureKerning(first, second, characterSize, bold);
    target.kerning.emplace(key, kerning);
    return kerning;
}

// Finds the entry of a pair of codepoints from 32 to 127 in a 96 x 96 table, which is allocated on
// first use. "A" (65) before "V" (86) is entry 33 * 96 + 54 = 3222. Returns null for bold or other
// codepoints, which getKerning() keeps in its map.
float* Font::asciiKerningOf(Page& page, std::uint32_t first, std::uint32_t second, bool bold) {
    constexpr std::uint32_t firstPrintable = 32;
    constexpr std::uint32_t printables = 128 - firstPrintable;
    // For codepoints below 32 the unsigned subtraction wraps to a huge number, so one comparison
    // tests both ends.
    if (bold || first - firstPrintable >= printables || second - firstPrintable >= printables)
        return nullptr;
    if (page.asciiKerning.empty())
        page.asciiKerning.assign(printables * printables, std::numeric_limits<float>::quiet_NaN());
    return &page.asciiKerning[(first - firstPrintable) * printables + second - firstPrintable];
}

// Needs a loaded face. Index 0, for a missing character, is remembered like any other.
std::uint32_t Font::glyphIndex(std::uint32_t codepoint) const {
    if (codepoint < tabledCodepoints) {
        std::uint32_t& index = tabledIndices_[codepoint];
        if (index == unknownIndex)
            index = static_cast<std::uint32_t>(FT_Get_Char_Index(face_->face, codepoint));
        return index;
    }
    if (const auto found = glyphIndices_.find(codepoint); found != glyphIndices_.end())
        return found->second;
    const auto index = static_cast<std::uint32_t>(FT_Get_Char_Index(face_->face, codepoint));
    glyphIndices_.emplace(codepoint, index);
    return index;
}

float Font::measureKerning(std::uint32_t first, std::uint32_t second, std::uint32_t characterSize,
                           bool bold) const {
    // Deltas and kerning are all taken at the raster size, then scaled back.
    const FT_Pos rsb = getGlyph(first, characterSize, bold, 0.0f).rsbDelta;
    const FT_Pos lsb = getGlyph(second, characterSize, bold, 0.0f).lsbDelta;
    const std::optional<std::uint32_t> pixelSize = rasterSize(characterSize);
    // Set only after both getGlyph() calls, which may return cached glyphs without touching the
    // face's size.
    if (!pixelSize || !setCurrentSize(*pixelSize))
        return 0.0f;
    const FT_Face face = face_->face;
    FT_Vector kerning{0, 0};
    if (FT_HAS_KERNING(face))
        FT_Get_Kerning(face, glyphIndex(first), glyphIndex(second), FT_KERNING_UNFITTED,
                       &kerning);
    // The kerning of a bitmap font is used as it stands, without the 26.6 rounding below.
    if (!FT_IS_SCALABLE(face))
        return static_cast<float>(kerning.x) / rasterScale_;
    // Adding 32 before dividing by 64 rounds to the nearest whole pixel: a kerning of -90 with
    // both deltas 0 gives floor(-58 / 64) = -1. At a raster scale of 2 that is -0.5 in the
    // caller's units.
    const float pixels = std::floor(static_cast<float>(lsb - rsb + kerning.x + 32) / 64.0f);
    return pixels / rasterScale_;
}

float Font::getLineSpacing(std::uint32_t characterSize) const {
    // Line metrics are taken at the character size itself, not at the raster size, so they need no
    // scaling back.
    if (!face_ || !setCurrentSize(characterSize))
        return 0.0f;
    return static_cast<float>(face_->face->size->metrics.height) / 64.0f;
}

float Font::getAscender(std::uint32_t characterSize) const {
    if (!face_ || !setCurrentSize(characterSize))
        return static_cast<float>(characterSize);
    return static_cast<float>(face_->face->size->metrics.ascender) / 64.0f;
}

float Font::getDescender(std::uint32_t characterSize) const {
    if (!face_ || !setCurrentSize(characterSize))
        return 0.0f;
    return static_cast<float>(face_->face->size->metrics.descender) / 64.0f;
}

float Font::getUnderlinePosition(std::uint32_t characterSize) const {
    if (!face_ || !setCurrentSize(characterSize))
        return 0.0f;
    const FT_Face face = face_->face;
    if (!FT_IS_SCALABLE(face))
        return static_cast<float>(characterSize) / 10.0f;
    // The font gives the position in its own units, negative below the baseline. y_scale turns it
    // into 26.6 pixels, and the sign is flipped so that down is positive: -200 at 2048 units per
    // em and 64 pixels gives -400 / 64, returned as 6.25.
    return -static_cast<float>(FT_MulFix(face->underline_position, face->size->metrics.y_scale)) /
           64.0f;
}

float Font::getUnderlineThickness(std::uint32_t characterSize) const {
    if (!face_ || !setCurrentSize(characterSize))
        return 0.0f;
    const FT_Face face = face_->face;
    // A bitmap face has no scalable measure, so the thickness is a fourteenth of the size: 2
    // pixels at size 28.
    if (!FT_IS_SCALABLE(face))
        return static_cast<float>(characterSize) / 14.0f;
    return static_cast<float>(FT_MulFix(face->underline_thickness, face->size->metrics.y_scale)) /
           64.0f;
}

vk::TextureHandle Font::getTexture(std::uint32_t characterSize) const {
    Page& target = loadPage(characterSize);
    // With the pool gone its textures are gone too, so the page forgets its handle.
    if (!poolAlive()) {
        target.texture = {};
        target.textureCacheId = 0;
        return {};
    }
    // Nothing can be uploaded now. The page stays marked as out of date, and a later call uploads
    // it.
    if (!pool_.is_backend_valid())
        return target.texture;
    if (target.texture && target.textureCacheId == target.imageCacheId)
        return target.texture;
    const std::string key = atlasKey(characterSize);
    // Coverage premultiplied in linear light: a glyph's edge then blends
    // between the text's colour and what lies below instead of darkening both.
    constexpr TextureSemantic atlasSemantic = TextureSemantic::LinearPremultiplied;
    try {
        // A texture already under this key is uploaded over, even when the page has grown since.
        if (vk::Texture* existing = pool_.try_get(key))
            pool_.reupload_existing(*existing, target.pixels.data(), static_cast<int>(target.width),
                                    static_cast<int>(target.height), useMipmapsForAtlas_,
                                    atlasSemantic);
        else
            pool_.create_from_rgba(key, target.pixels.data(), static_cast<int>(target.width),
                                   static_cast<int>(target.height), useMipmapsForAtlas_,
                                   atlasSemantic);
    } catch (const std::exception& error) {
        Logger::error("Failed to upload the glyph atlas " + key + ": " + error.what());
        // textureCacheId is left unchanged, so the next call tries the upload again.
        return target.texture;
    }
    target.texture = pool_.handle(key);
    target.textureCacheId = target.imageCacheId;
    return target.texture;
}

FontMetrics::Atlas Font::getAtlas(std::uint32_t characterSize) const {
    const Page& target = loadPage(characterSize);
    // Nothing can be deferred without a working pool, so getTexture() decides what can still be
    // shown.
    if (!poolAlive() || !pool_.is_backend_valid()) {
        const vk::TextureHandle texture = getTexture(characterSize);
        return texture ? Atlas{texture, texture.get()->getSize()} : Atlas{};
    }
    const std::string key = atlasKey(characterSize);
    if (!target.texture || target.textureCacheId != target.imageCacheId)
        pool_.defer_upload(key, [this, characterSize] { getTexture(characterSize); });
    // The size is the page's, since the texture may still have the one from before the page grew.
    return {pool_.handle(key),
            Point(static_cast<float>(target.width), static_cast<float>(target.height))};
}

std::uint64_t Font::getImageCacheId(std::uint32_t characterSize) const {
    return loadPage(characterSize).imageCacheId;
}

std::uint64_t Font::getTextureCacheId(std::uint32_t characterSize) const {
    return loadPage(characterSize).textureCacheId;
}

void Font::addAtlasListener(std::uint32_t characterSize, AtlasListener listener,
                            void* owner) const {
    if (poolAlive())
        pool_.add_listener(atlasKey(characterSize), listener, owner);
}

void Font::removeAtlasListener(std::uint32_t characterSize, void* owner) const {
    if (poolAlive())
        pool_.remove_listener(atlasKey(characterSize), owner);
}

bool Font::isTextureValid(std::uint32_t characterSize) const {
    const Page& target = loadPage(characterSize);
    const vk::Texture* texture = target.texture.get();
    // An id of 0 means never uploaded or invalidated since. It is not compared with imageCacheId,
    // so a valid texture may still lack the newest glyphs.
    return poolAlive() && texture && target.textureCacheId != 0 &&
           pool_.is_known_texture(texture) && texture->descriptorSet;
}

void Font::setRasterScale(float scale) {
    // Zero, negative and NaN scales all fail the comparison and count as 1.
    const float next = scale > 0.0f ? scale : 1.0f;
    if (std::fabs(next - rasterScale_) <= 0.000001f)
        return;
    rasterScale_ = next;
    // The glyphs were rendered for the old scale, so their pixels and measures are useless now.
    dropPages();
}

void Font::setUseMipmapsForAtlas(bool useMipmaps) {
    if (useMipmaps == useMipmapsForAtlas_)
        return;
    useMipmapsForAtlas_ = useMipmaps;
    invalidateAtlases();
}

void Font::setLightHinting(bool light) {
    if (light == lightHinting_)
        return;
    lightHinting_ = light;
    invalidateAtlases();
}

// Marks the pages for another upload by getTexture(); their pixels and glyphs stay.
void Font::invalidateAtlases() {
    for (auto& [size, target] : pages_)
        target.textureCacheId = 0;
}

void Font::cancelDeferredUploads() const {
    if (!poolAlive())
        return;
    for (const auto& [size, target] : pages_)
        pool_.cancel_upload(atlasKey(size));
}

std::string Font::atlasKey(std::uint32_t characterSize) const {
    // The address keeps fonts that exist at the same time from sharing an atlas.
    return "font/atlas/" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "/" +
           std::to_string(characterSize);
}

bool Font::setCurrentSize(std::uint32_t pixelSize) const {
    const FT_Face face = face_->face;
    // Skips the size change when the face already has it. Needs a loaded face.
    if (face->size && face->size->metrics.x_ppem == pixelSize)
        return true;
    const FT_Error error = FT_Set_Pixel_Sizes(face, 0, pixelSize);
    if (error == FT_Err_Invalid_Pixel_Size) {
        if (FT_IS_SCALABLE(face)) {
            Logger::error("Failed to set font size to " + std::to_string(pixelSize));
        } else {
            Logger::error("Failed to set bitmap font size to " + std::to_string(pixelSize));
            Logger::debug("Available sizes are: ");
            for (FT_Int i = 0; i < face->num_fixed_sizes; ++i) {
                // Appended rather than "\t" + text: GCC 12 warns wrongly
                // (restrict) about that concatenation in optimised builds.
                std::string line = "\t";
                // The sizes are in 26.6 format and are rounded to whole pixels: 13.5 is 864, and
                // (864 + 32) >> 6 gives 14.
                line += std::to_string((face->available_sizes[i].y_ppem + 32) >> 6);
                Logger::debug(line);
            }
        }
    }
    return error == 0;
}

std::optional<std::uint32_t> Font::rasterSize(std::uint32_t characterSize) const {
    const float size = std::roundf(static_cast<float>(characterSize) * rasterScale_);
    // Written as a negation so that NaN is refused as well, which keeps the cast in range. Size 16
    // at scale 1.5 gives 24; size 3000 gives 4500 and is refused.
    if (!(size <= static_cast<float>(maxAtlasSide)))
        return std::nullopt;
    return static_cast<std::uint32_t>(size);
}

// Creates the page if there is none, so asking about a size is enough to add it. The last page is
// remembered because requests tend to repeat a size; that relies on pages_ not moving its elements
// when others are added.
Font::Page& Font::loadPage(std::uint32_t characterSize) const {
    if (!lastPage_.page || lastPage_.characterSize != characterSize) {
        lastPage_.page = &pages_[characterSize];
        lastPage_.characterSize = characterSize;
    }
    return *lastPage_.page;
}

// Packs blocks left to right into rows stacked down the page. A block goes into the first row that
// suits its height and has width left; otherwise it opens a new row, for which the page may have
// to grow.
bool Font::findGlyphRect(Page& target, std::uint32_t width, std::uint32_t height,
                         AABB& rect) const {
    const auto place = [&](Row& row) {
        rect = AABB(Point(static_cast<float>(row.width), static_cast<float>(row.top)),
                    Point(static_cast<float>(row.width + width),
                          static_cast<float>(row.top + height)));
        row.width += width;
        return true;
    };
    for (Row& row : target.rows) {
        const float ratio = static_cast<float>(height) / static_cast<float>(row.height);
        // A row much taller than the block would waste space: a row of 22 pixels takes blocks from
        // 16 to 22 high.
        if (ratio >= 0.7f && ratio <= 1.0f && target.width - row.width >= width)
            return place(row);
    }
    const auto rowHeight = static_cast<std::uint32_t>(rowHeightFor(height));
    while (target.nextRow + rowHeight >= target.height || width >= target.width) {
        // The page cannot double again. The caller gets the white square as the rectangle and
        // false as the result.
        if (target.width * 2 > maxAtlasSide || target.height * 2 > maxAtlasSide) {
            Logger::error("Failed to add a new character to the font: the maximum texture size "
                          "has been reached");
            rect = AABB(Point(0.0f, 0.0f), Point(2.0f, 2.0f));
            return false;
        }
        const std::uint32_t newWidth = target.width * 2;
        const std::uint32_t newHeight = target.height * 2;
        // Copied row by row, since the wider page has longer rows. Pixel positions do not change,
        // so the rectangles of glyphs placed earlier stay right, and open rows gain the new width.
        std::vector<std::uint8_t> grown(static_cast<std::size_t>(newWidth) * newHeight * 4, 0);
        for (std::uint32_t y = 0; y < target.height; ++y)
            std::memcpy(&grown[static_cast<std::size_t>(y) * newWidth * 4],
                        &target.pixels[static_cast<std::size_t>(y) * target.width * 4],
                        static_cast<std::size_t>(target.width) * 4);
        Vorel::Debug::stream(Vorel::Debug::Channel::UiTrace)
            << "[ui-trace:font-atlas-resize] font=" << this
            << " charSize=" << face_->face->size->metrics.x_ppem << " from=" << target.width << "x"
            << target.height << " to=" << newWidth << "x" << newHeight << std::endl;
        target.pixels = std::move(grown);
        target.width = newWidth;
        target.height = newHeight;
    }
    target.rows.push_back({0, target.nextRow, rowHeight});
    target.nextRow += rowHeight;
    return place(target.rows.back());
}

Glyph Font::loadGlyph(std::uint32_t codepoint, std::uint32_t characterSize, bool bold,
                      float outlineThickness) const {
    Glyph glyph;
    // Glyphs larger than the largest page are refused before FreeType renders
    // them: rendering alone could take seconds and gigabytes.
    const std::optional<std::uint32_t> pixelSize = rasterSize(characterSize);
    if (!pixelSize) {
        warnTooLarge(codepoint, characterSize);
        return glyph;
    }
    if (!setCurrentSize(*pixelSize))
        return glyph;
    const FT_Face face = face_->face;
    // An outline of NaN counts as none.
    const bool outlined = outlineThickness != 0.0f && !std::isnan(outlineThickness);
    FT_Int32 flags = FT_LOAD_FORCE_AUTOHINT;
    if (lightHinting_)
        flags |= FT_LOAD_TARGET_LIGHT;
    // An embedded bitmap cannot be stroked, so FreeType is asked for the outline.
    if (outlined)
        flags |= FT_LOAD_NO_BITMAP;
    FT_Glyph loaded = nullptr;
    // FT_Get_Glyph() copies the glyph out of the face's slot, so it has to be freed separately.
    if (FT_Load_Char(face, codepoint, flags) != 0 || FT_Get_Glyph(face->glyph, &loaded) != 0)
        return glyph;
    GlyphPtr owner(loaded);
    FT_Glyph rendered = loaded;
    if (rendered->format == FT_GLYPH_FORMAT_OUTLINE) {
        // 64 is one pixel in 26.6 format.
        if (bold)
            FT_Outline_Embolden(&reinterpret_cast<FT_OutlineGlyph>(rendered)->outline, 64);
        if (outlined) {
            FT_Stroker_Set(face_->stroker, strokeRadius(outlineThickness), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            FT_Glyph_Stroke(&rendered, face_->stroker, 1);
            // A successful stroke has freed the glyph it replaced.
            owner.release();
            // If the stroke failed, rendered is still the loaded glyph, and the owner simply takes
            // it back.
            owner.reset(rendered);
        }
        // Tested after bold and outline, which both enlarge the glyph.
        if (!outlineFitsLargestPage(rendered)) {
            warnTooLarge(codepoint, characterSize);
            return glyph;
        }
        FT_Glyph_To_Bitmap(&rendered, FT_RENDER_MODE_NORMAL, nullptr, 1);
    } else {
        FT_Glyph_To_Bitmap(&rendered, FT_RENDER_MODE_NORMAL, nullptr, 1);
        if (bold && rendered->format == FT_GLYPH_FORMAT_BITMAP)
            FT_Bitmap_Embolden(face_->library,
                               &reinterpret_cast<FT_BitmapGlyph>(rendered)->bitmap, 64, 64);
        if (outlined)
            Logger::error("Failed to outline glyph (no fallback available)");
    }
    // The conversion replaces the glyph and frees the old one, so the owner must let go of its
    // pointer without freeing it again.
    owner.release();
    owner.reset(rendered);
    // The advance is in 16.16 format and loses its fraction here. 13 raster pixels at scale 1.5
    // become 8.67.
    glyph.advance = static_cast<float>(rendered->advance.x >> 16) / rasterScale_;
    // Makes up for the pixel by which emboldening widened the glyph.
    if (bold)
        glyph.advance += 1.0f / rasterScale_;
    // Kept in raster units for measureKerning(), which scales only its final result.
    glyph.lsbDelta = static_cast<std::int32_t>(face->glyph->lsb_delta);
    glyph.rsbDelta = static_cast<std::int32_t>(face->glyph->rsb_delta);
    // Still not a bitmap if rendering failed; the glyph then keeps its advance but shows nothing.
    if (rendered->format != FT_GLYPH_FORMAT_BITMAP)
        return glyph;
    const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(rendered);
    const GlyphBitmap bitmap(face_->library, bitmapGlyph->bitmap);
    // A space, for example, has an advance but no pixels.
    if (bitmap.empty())
        return glyph;
    // Also catches glyphs that came as bitmaps and so skipped the outline test.
    if (!fitsLargestPage(bitmap.width(), bitmap.rows())) {
        warnTooLarge(codepoint, characterSize);
        return Glyph{};
    }

    Page& target = loadPage(characterSize);
    AABB block;
    // A full atlas places nothing: the glyph keeps its advance but has no ink.
    if (!findGlyphRect(target, bitmap.width() + 2 * glyphMargin, bitmap.rows() + 2 * glyphMargin,
                       block))
        return glyph;
    const float margin = static_cast<float>(glyphMargin);
    // The margin stays outside the rectangle: a block from (100, 3) to (114, 19) gives (102, 5) to
    // (112, 17).
    glyph.textureRect = AABB(Point(block.min.x + margin, block.min.y + margin),
                             Point(block.max.x - margin, block.max.y - margin));
    const float left = static_cast<float>(bitmapGlyph->left) / rasterScale_;
    // FreeType measures the top upwards from the baseline, while the bounds have y pointing down.
    const float top = -static_cast<float>(bitmapGlyph->top) / rasterScale_;
    glyph.bounds =
        AABB(Point(left, top), Point(left + static_cast<float>(bitmap.width()) / rasterScale_,
                                     top + static_cast<float>(bitmap.rows()) / rasterScale_));
    writeGlyph(target, block, bitmap);
    // Changing the id is what makes getTexture() upload the page again.
    target.imageCacheId = ++lastImageCacheId_;
    return glyph;
}

void Font::writeGlyph(Page& target, const AABB& block, const GlyphBitmap& bitmap) const {
    const std::uint32_t blockWidth = bitmap.width() + 2 * glyphMargin;
    const std::uint32_t blockHeight = bitmap.rows() + 2 * glyphMargin;
    // The whole block starts as white with zero alpha, margin included. The buffer is kept between
    // glyphs to save allocations, so it must be refilled completely each time.
    pixelBuffer_.assign(static_cast<std::size_t>(blockWidth) * blockHeight * 4, 255);
    for (std::size_t i = 3; i < pixelBuffer_.size(); i += 4)
        pixelBuffer_[i] = 0;
    for (unsigned y = 0; y < bitmap.rows(); ++y) {
        // Counted in pixels: in a block 14 wide, the first bitmap row starts at 2 * 14 + 2 = 30,
        // which is byte 120.
        const std::size_t interiorStart =
            static_cast<std::size_t>(y + glyphMargin) * blockWidth + glyphMargin;
        bitmap.writeRow(y, &pixelBuffer_[interiorStart * 4]);
    }
    const auto left = static_cast<std::size_t>(block.min.x);
    const auto top = static_cast<std::size_t>(block.min.y);
    // Copies the margins along with the glyph, row by row because the page is wider than the
    // block.
    for (std::uint32_t y = 0; y < blockHeight; ++y)
        std::memcpy(&target.pixels[((top + y) * target.width + left) * 4],
                    &pixelBuffer_[static_cast<std::size_t>(y) * blockWidth * 4],
                    static_cast<std::size_t>(blockWidth) * 4);
}

} // namespace vkr
