// Mesh building of boxes and the layout and mesh of a long wrapped paragraph
// with colour areas, with a simple fake font and with the real face (DejaVu
// Sans, 30 px) and its atlas, beside what shaping (HarfBuzz) and rasterising
// (FreeType) the same paragraph cost in this process.
#include "assets/Assets.h"
#include "renderer/Font.h"
#include "renderer/TexturePool.h"
#include "renderer/VulkanFrameBackend.h"
#include "scene/Box.h"
#include "scene/Text.h"
#include "tests/scene/unit/FakeFont.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Vorel::Box;
using Vorel::Text;

constexpr const char* referenceFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::size_t paragraphGlyphs = 10000;

// Words of 2 to 9 letters separated by single spaces, with 10,000 visible glyphs.
std::string paragraph() {
    std::string text;
    std::size_t glyphs = 0;
    std::uint32_t seed = 12345;
    while (glyphs < paragraphGlyphs) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = std::min<std::size_t>(2 + (seed >> 16) % 8,
                                                         paragraphGlyphs - glyphs);
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(static_cast<char>('a' + (seed >> (i + 3)) % 26));
        }
        glyphs += length;
        text.push_back(' ');
    }
    return text;
}

void boxes(benchmark::State& state, float radius, int resolution) {
    std::size_t built = 0;
    for (auto _ : state) {
        Box box(AABB(Point(0, 0), Point(120, 40)), radius, resolution, glm::vec4(0.2f, 0.4f, 0.8f, 1.0f));
        benchmark::DoNotOptimize(box.getModel()->vertices.data());
        ++built;
    }
    state.counters["boxes/s"] =
        benchmark::Counter(static_cast<double>(built), benchmark::Counter::kIsRate);
}

void BM_BoxSquareCorners(benchmark::State& state) {
    boxes(state, 0.0f, 0);
}
BENCHMARK(BM_BoxSquareCorners);

void BM_BoxRoundedCorners(benchmark::State& state) {
    boxes(state, 10.0f, 8);
}
BENCHMARK(BM_BoxRoundedCorners);

void styleParagraph(Text& text) {
    text.setLayoutMode(Text::LayoutMode::WordWrap);
    text.setLayoutBounds(AABB(Point(0, 0), Point(900, 4000)));
    for (std::uint64_t start = 0; start < paragraphGlyphs; start += 500) {
        text.addColourArea(start, start + 120, glm::vec4(1, 0.3f, 0.3f, 1));
    }
}

void glyphRate(benchmark::State& state, std::size_t iterations) {
    state.counters["glyphs/s"] = benchmark::Counter(
        static_cast<double>(iterations * paragraphGlyphs), benchmark::Counter::kIsRate);
}

void BM_ParagraphFirstBuild(benchmark::State& state) {
    const std::string text = paragraph();
    const auto font = std::make_shared<Vorel::test::FakeFont>();
    std::size_t builds = 0;
    for (auto _ : state) {
        Text paragraphText(text, font, 30);
        styleParagraph(paragraphText);
        paragraphText.prepare();
        benchmark::DoNotOptimize(paragraphText.getModel()->vertices.data());
        ++builds;
    }
    glyphRate(state, builds);
}
BENCHMARK(BM_ParagraphFirstBuild)->Unit(benchmark::kMillisecond);

void BM_ParagraphRebuild(benchmark::State& state) {
    const auto font = std::make_shared<Vorel::test::FakeFont>();
    Text paragraphText(paragraph(), font, 30);
    styleParagraph(paragraphText);
    paragraphText.prepare();
    std::size_t builds = 0;
    for (auto _ : state) {
        // Nobody holds the meshes, so every rebuild publishes.
        paragraphText.setRequiresRebuild(true);
        paragraphText.prepare();
        ++builds;
    }
    glyphRate(state, builds);
}
BENCHMARK(BM_ParagraphRebuild)->Unit(benchmark::kMillisecond);

// The paragraph with the real face and its atlas: a new font each time, so
// every distinct glyph is rasterised into the atlas once. The pool has no
// device: everything but the atlas upload.
class RealFont {
public:
    RealFont() {
        std::ifstream file(referenceFont, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    bool loaded() const { return !bytes.empty(); }
    std::shared_ptr<vkr::Font> fresh() {
        auto font = std::make_shared<vkr::Font>(pool);
        return font->loadFromMemory(bytes.data(), bytes.size()) ? font : nullptr;
    }
    const std::vector<char>& data() const { return bytes; }

private:
    std::vector<char> bytes;
    Vorel::Assets assets{""};
    Vorel::VulkanFrameBackend frames;
    vk::TexturePool pool{assets, VK_NULL_HANDLE, VK_NULL_HANDLE, VK_NULL_HANDLE, frames,
                         VK_NULL_HANDLE, VK_NULL_HANDLE};
};

void BM_ParagraphFirstBuildRealFont(benchmark::State& state) {
    RealFont real;
    const std::string text = paragraph();
    for (auto _ : state) {
        const auto font = real.fresh();
        if (!font) {
            state.SkipWithError("no reference font");
            break;
        }
        Text paragraphText(text, font, 30);
        styleParagraph(paragraphText);
        paragraphText.prepare();
        benchmark::DoNotOptimize(paragraphText.getModel()->vertices.data());
    }
    glyphRate(state, state.iterations());
}
BENCHMARK(BM_ParagraphFirstBuildRealFont)->Unit(benchmark::kMillisecond);

void BM_ParagraphRebuildRealFont(benchmark::State& state) {
    RealFont real;
    const auto font = real.fresh();
    if (!font) {
        state.SkipWithError("no reference font");
        return;
    }
    Text paragraphText(paragraph(), font, 30);
    styleParagraph(paragraphText);
    paragraphText.prepare();
    for (auto _ : state) {
        paragraphText.setRequiresRebuild(true);
        paragraphText.prepare();
    }
    glyphRate(state, state.iterations());
}
BENCHMARK(BM_ParagraphRebuildRealFont)->Unit(benchmark::kMillisecond);

// The anchor for the two above, in this process: a new face from the same
// bytes, the paragraph shaped by HarfBuzz, and each distinct glyph it
// shaped rendered once by FreeType, as a glyph cache would.
void BM_ReferenceShapeAndRasterise(benchmark::State& state) {
    RealFont real;
    FT_Library library = nullptr;
    if (!real.loaded() || FT_Init_FreeType(&library) != 0) {
        state.SkipWithError("no reference font");
        return;
    }
    const std::string text = paragraph();
    const auto* bytes = reinterpret_cast<const FT_Byte*>(real.data().data());
    for (auto _ : state) {
        FT_Face face = nullptr;
        FT_New_Memory_Face(library, bytes, static_cast<FT_Long>(real.data().size()), 0, &face);
        FT_Set_Pixel_Sizes(face, 0, 30);
        hb_font_t* font = hb_ft_font_create_referenced(face);
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned int count = 0;
        const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
        std::set<unsigned int> rendered;
        for (unsigned int i = 0; i < count; ++i) {
            if (rendered.insert(glyphs[i].codepoint).second) {
                FT_Load_Glyph(face, glyphs[i].codepoint, FT_LOAD_RENDER);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    glyphRate(state, state.iterations());
}
BENCHMARK(BM_ReferenceShapeAndRasterise)->Unit(benchmark::kMillisecond);

} // namespace
