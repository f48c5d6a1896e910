// Loading a font from a file's bytes and rasterising its glyphs at a few
// sizes and raster scales, regular, bold and outlined, into atlas pages of a
// pool without a device. Every glyph placed lies inside its page, the white
// square that underlines sample stays white, and every measurement of the
// font and its glyphs is a finite number.

#include "FuzzCheck.h"
#include "assets/Assets.h"
#include "renderer/Font.h"
#include "renderer/TexturePool.h"
#include "renderer/VulkanFrameBackend.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct SizeAndScale {
    std::uint32_t characterSize;
    float rasterScale;
};

// Bitmap fonts answer only at their own sizes; 8 and 16 are the seeds'.
constexpr SizeAndScale sizes[] = {{8, 1.0f}, {16, 1.0f}, {13, 1.5f}, {5000, 1.0f}};
// Glyphs tried per size: those the font maps in this range, and one it lacks.
constexpr std::uint32_t firstCodepoint = 0x20;
constexpr std::uint32_t lastCodepoint = 0x24F;
constexpr std::size_t glyphsPerSize = 12;
constexpr std::uint32_t missingCodepoint = 0x10FFFF;
// The first few glyphs are also asked for bold and outlined.
constexpr std::size_t styledGlyphs = 3;

// A texture pool without a device: fonts fill their pages, nothing is uploaded.
class DevicelessPool {
public:
    vk::TexturePool& get() { return pool; }

private:
    Vorel::Assets assets{""};
    Vorel::VulkanFrameBackend frames;
    vk::TexturePool pool{assets, VK_NULL_HANDLE, VK_NULL_HANDLE, VK_NULL_HANDLE,
                         frames, VK_NULL_HANDLE, VK_NULL_HANDLE};
};

bool finite(const Point& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

bool finite(const AABB& box) {
    return finite(box.min) && finite(box.max) && finite(box.size) && finite(box.halfSize) &&
           finite(box.centre);
}

void checkGlyph(const vkr::Glyph& glyph, const vkr::Font::Page& page) {
    fuzzCheck(std::isfinite(glyph.advance) && finite(glyph.bounds) && finite(glyph.textureRect),
              "a glyph's measurements are finite");
    const AABB& rect = glyph.textureRect;
    if (rect.size.x == 0.0f && rect.size.y == 0.0f) {
        return;
    }
    fuzzCheck(rect.min.x >= 0.0f && rect.min.y >= 0.0f &&
                  rect.max.x <= static_cast<float>(page.width) &&
                  rect.max.y <= static_cast<float>(page.height),
              "a glyph lies inside its page");
}

void checkPage(const vkr::Font::Page& page) {
    fuzzCheck(page.pixels.size() == static_cast<std::size_t>(page.width) * page.height * 4,
              "a page holds width x height RGBA pixels");
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::size_t at = y * page.width * 4; at < (y * page.width + 2) * 4; ++at) {
            fuzzCheck(page.pixels[at] == 255, "the white square stays white");
        }
    }
}

void checkMetrics(const vkr::Font& font, std::uint32_t size, std::uint32_t first,
                  std::uint32_t second) {
    for (const float value :
         {font.getAscender(size), font.getDescender(size), font.getLineSpacing(size),
          font.getUnderlinePosition(size), font.getUnderlineThickness(size),
          font.getKerning(first, second, size, false),
          font.getKerning(second, first, size, true)}) {
        fuzzCheck(std::isfinite(value), "a font's metrics are finite");
    }
}

std::vector<std::uint32_t> mappedCodepoints(const vkr::Font& font) {
    std::vector<std::uint32_t> codepoints;
    for (std::uint32_t c = firstCodepoint; c <= lastCodepoint && codepoints.size() < glyphsPerSize;
         ++c) {
        if (font.hasGlyph(c)) {
            codepoints.push_back(c);
        }
    }
    codepoints.push_back(missingCodepoint);
    return codepoints;
}

void rasterise(vkr::Font& font, const SizeAndScale& size,
               const std::vector<std::uint32_t>& codepoints) {
    font.setRasterScale(size.rasterScale);
    const vkr::Font::Page& page = font.page(size.characterSize);
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        checkGlyph(font.getGlyph(codepoints[i], size.characterSize, false, 0.0f), page);
        if (i < styledGlyphs) {
            checkGlyph(font.getGlyph(codepoints[i], size.characterSize, true, 0.0f), page);
            checkGlyph(font.getGlyph(codepoints[i], size.characterSize, false, 1.0f), page);
        }
    }
    // Pages only grow: every glyph placed earlier still lies inside.
    for (const auto& [key, glyph] : page.glyphs) {
        checkGlyph(glyph, page);
    }
    checkPage(page);
    checkMetrics(font, size.characterSize, codepoints.front(), codepoints.back());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DevicelessPool pool;
    // The font reads the bytes in place for as long as it lives.
    const std::vector<std::uint8_t> bytes(data, data + size);
    vkr::Font font(pool.get());
    if (!font.loadFromMemory(bytes.data(), bytes.size(), "fuzzed")) {
        fuzzCheck(font.getGlyph('A', 16, false, 0.0f).advance == 0.0f,
                  "a font that failed to load has no glyphs");
        return 0;
    }
    const std::vector<std::uint32_t> codepoints = mappedCodepoints(font);
    for (const SizeAndScale& each : sizes) {
        rasterise(font, each, codepoints);
    }
    return 0;
}
