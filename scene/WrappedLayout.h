#pragma once

#include "app/Point.h"
#include "renderer/FontMetrics.h"
#include "scene/Utf8.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace Vorel {

// Text broken into lines within a wrap width, every visible glyph placed on
// its line, and a caret position in front of every character.
struct WrappedLayout {
    static constexpr std::uint64_t noNewline = std::numeric_limits<std::uint64_t>::max();

    struct Line {
        std::uint64_t start = 0;
        // One past the last codepoint; a paragraph's line feed belongs to no line.
        std::uint64_t end = 0;
        bool endsWithNewline = false;
        std::uint64_t newlineIndex = noNewline;
        bool endsParagraph = false;
        float baselineY = 0.0f;
        // Pen x after the last character, justification included.
        float width = 0.0f;
    };

    struct PlacedGlyph {
        std::uint32_t codepoint = 0;
        std::uint64_t characterIndex = 0;
        // The pen on the baseline, before pixel snapping.
        float x = 0.0f;
        float y = 0.0f;
    };

    std::vector<Line> lines;
    std::vector<PlacedGlyph> glyphs;
    // One more than there are codepoints; entry k is in front of character k.
    std::vector<Point> caretPositions;
};

// How a layout measures: the font and size it asks, and the spacing the
// text derives from its settings.
struct TextMeasure {
    const vkr::FontMetrics* font = nullptr;
    std::uint32_t characterSize = 0;
    bool bold = false;
    float whitespaceWidth = 0.0f;
    float letterSpacing = 0.0f;
    float lineSpacing = 0.0f;

    // Pen advance of one codepoint, kerning excluded; `stretch` widens spaces.
    float advance(std::uint32_t codepoint, float stretch = 0.0f) const;
    float kerning(std::uint32_t previous, std::uint32_t codepoint) const;
};

bool isVisibleCharacter(std::uint32_t codepoint);

WrappedLayout buildWrappedLayout(const std::vector<DecodedCodepoint>& codepoints,
                                 const TextMeasure& measure, float wrapWidth, bool justify);

} // namespace Vorel
