// Mesh building of boxes and the layout and mesh of a long wrapped paragraph
// with colour areas, beside what shaping (hb-shape) and rasterising
// (FreeType) the same paragraph cost on their own.
#include "scene/Box.h"
#include "scene/Text.h"
#include "tests/scene/unit/FakeFont.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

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

// The reference shaper as a command, as it is packaged: one run over the
// paragraph, process start included.
void BM_ReferenceShapeWithHbShape(benchmark::State& state) {
    char path[] = "/tmp/tesk-bench-XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0 || access(referenceFont, R_OK) != 0) {
        state.SkipWithError("no temporary file or no reference font");
        return;
    }
    close(descriptor);
    std::ofstream(path) << paragraph();
    const std::string command = std::string("hb-shape --font-size=30 --no-glyph-names ") +
                                referenceFont + " --text-file=" + path + " 2>/dev/null";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            state.SkipWithError("hb-shape did not start");
            break;
        }
        std::array<char, 65536> buffer{};
        std::size_t total = 0;
        while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            total += read;
        }
        if (pclose(pipe) != 0 || total == 0) {
            state.SkipWithError("hb-shape failed (is libharfbuzz-bin installed?)");
            break;
        }
    }
    unlink(path);
    glyphRate(state, state.iterations());
}
BENCHMARK(BM_ReferenceShapeWithHbShape)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rendering every glyph of the paragraph with FreeType, as a renderer
// without a glyph cache would.
void BM_ReferenceRasteriseWithFreeType(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, referenceFont, 0, &face) != 0) {
        state.SkipWithError("no FreeType face for the reference font");
        FT_Done_FreeType(library);
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 30);
    const std::string text = paragraph();
    for (auto _ : state) {
        for (const char c : text) {
            if (c != ' ') {
                FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    glyphRate(state, state.iterations());
}
BENCHMARK(BM_ReferenceRasteriseWithFreeType)->Unit(benchmark::kMillisecond);

} // namespace
