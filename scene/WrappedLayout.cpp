/*
 * Breaks decoded text into lines greedily and then gives glyphs and carets their positions. The
 * first pass splits the text at line feeds into paragraphs and each paragraph into lines; the
 * second measures each line, decides how far its spaces stretch and walks it again to place
 * things. The three walks over a line sum kerning and advance in the same way, starting from a
 * previous character of 0, so a change to one must be made in the others or lines will no longer
 * fit the width they were broken for.
 */
#include "scene/WrappedLayout.h"

namespace Vorel {

namespace {

constexpr std::uint32_t tab = 0x09;
constexpr std::uint32_t lineFeed = 0x0A;
constexpr std::uint32_t carriageReturn = 0x0D;
constexpr std::uint32_t space = 0x20;

bool isBlank(std::uint32_t codepoint) {
    return codepoint == space || codepoint == tab;
}

// Ends the line that starts at `begin` within the paragraph [begin, end).
std::size_t lineEnd(const std::vector<DecodedCodepoint>& codepoints, std::size_t begin,
                    std::size_t end, const TextMeasure& measure, float wrapWidth) {
    float pen = 0.0f;
    std::uint32_t previous = 0;
    // While this equals `begin`, the line has no blank to break after.
    std::size_t breakOpportunity = begin;
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint32_t c = codepoints[i].codepoint;
        pen += measure.kerning(previous, c) + measure.advance(c);
        // The first character is accepted whatever its width, so a line holds at least one and
        // breakParagraph moves forward even in a box narrower than a glyph. With characters 10
        // wide and a wrap width of 35, "aa bb" overflows at index 3 and breaks there, after the
        // blank; "aaaaa" has no blank and is cut at index 3 too. The negated test also breaks on
        // NaN.
        if (i > begin && !(pen <= wrapWidth)) {
            return breakOpportunity > begin ? breakOpportunity : i;
        }
        // Set one past the blank, so the blank stays on the line it ends and the next line starts
        // with the following character.
        if (isBlank(c)) {
            breakOpportunity = i + 1;
        }
        previous = c;
    }
    return end;
}

void breakParagraph(const std::vector<DecodedCodepoint>& codepoints, std::size_t begin,
                    std::size_t end, const TextMeasure& measure, float wrapWidth,
                    std::vector<WrappedLayout::Line>& lines) {
    // An empty paragraph still yields a line, so consecutive line feeds keep their height and
    // `lines.back()` below is valid even for empty text.
    if (begin == end) {
        lines.push_back({begin, end});
    }
    while (begin < end) {
        const std::size_t next = lineEnd(codepoints, begin, end, measure, wrapWidth);
        lines.push_back({begin, next});
        begin = next;
    }
    lines.back().endsParagraph = true;
    // The caller passes either the index of a line feed or the end of the text, so an `end` inside
    // the text is a line feed.
    if (end < codepoints.size()) {
        lines.back().endsWithNewline = true;
        lines.back().newlineIndex = end;
    }
}

struct LineCounts {
    float width = 0.0f;
    std::size_t spaces = 0;
    std::size_t words = 0;
};

LineCounts countLine(const std::vector<DecodedCodepoint>& codepoints,
                     const WrappedLayout::Line& line, const TextMeasure& measure) {
    LineCounts counts;
    std::uint32_t previous = 0;
    bool inWord = false;
    for (std::uint64_t k = line.start; k < line.end; ++k) {
        const std::uint32_t c = codepoints[k].codepoint;
        counts.width += measure.kerning(previous, c) + measure.advance(c);
        // Tabs are left out because only spaces are widened.
        counts.spaces += c == space ? 1 : 0;
        // A word is counted at its first character, so "a b  c" has 3 words and 3 spaces.
        const bool wordCharacter = !isBlank(c) && c != carriageReturn;
        counts.words += wordCharacter && !inWord ? 1 : 0;
        inWord = wordCharacter;
        previous = c;
    }
    return counts;
}

// Returns the extra width for each space, or 0 to leave the line as it is. The last line of a
// paragraph, lines of fewer than three words and lines that already fill the width are not
// stretched; the test for spaces also guards the division.
float justification(const LineCounts& counts, const WrappedLayout::Line& line,
                    const TextMeasure& measure, float wrapWidth, bool justify) {
    if (!justify || line.endsParagraph || counts.spaces == 0 || counts.words < 3 ||
        !(counts.width < wrapWidth)) {
        return 0.0f;
    }
    const float extra = (wrapWidth - counts.width) / static_cast<float>(counts.spaces);
    return extra <= 1.5f * measure.whitespaceWidth ? extra : 0.0f;
}

} // namespace

bool isVisibleCharacter(std::uint32_t codepoint) {
    return codepoint != space && codepoint != tab && codepoint != carriageReturn &&
           codepoint != lineFeed;
}

// Letter spacing is added to glyphs only; blanks use the whitespace width as given. Callers that
// merely measure leave `stretch` at 0 and so get the natural width.
float TextMeasure::advance(std::uint32_t codepoint, float stretch) const {
    switch (codepoint) {
    case space:
        return whitespaceWidth + stretch;
    case tab:
        return 4.0f * whitespaceWidth;
    case carriageReturn:
    case lineFeed:
        return 0.0f;
    default:
        return letterSpacing + font->getGlyph(codepoint, characterSize, bold, 0.0f).advance;
    }
}

float TextMeasure::kerning(std::uint32_t previous, std::uint32_t codepoint) const {
    return font->getKerning(previous, codepoint, characterSize, bold);
}

WrappedLayout buildWrappedLayout(const std::vector<DecodedCodepoint>& codepoints,
                                 const TextMeasure& measure, float wrapWidth, bool justify) {
    WrappedLayout layout;
    std::size_t paragraphStart = 0;
    // Runs one step past the end to close the last paragraph. "a" followed by a line feed
    // therefore gives two lines, the second one empty.
    for (std::size_t i = 0; i <= codepoints.size(); ++i) {
        if (i == codepoints.size() || codepoints[i].codepoint == lineFeed) {
            breakParagraph(codepoints, paragraphStart, i, measure, wrapWidth, layout.lines);
            paragraphStart = i + 1;
        }
    }
    layout.caretPositions.assign(codepoints.size() + 1, Point());
    // The first baseline lies one character size below the top.
    float y = static_cast<float>(measure.characterSize);
    for (std::size_t l = 0; l < layout.lines.size(); ++l) {
        WrappedLayout::Line& line = layout.lines[l];
        line.baselineY = y;
        const LineCounts counts = countLine(codepoints, line, measure);
        const float stretch = justification(counts, line, measure, wrapWidth, justify);
        float pen = 0.0f;
        std::uint32_t previous = 0;
        for (std::uint64_t k = line.start; k < line.end; ++k) {
            const std::uint32_t c = codepoints[k].codepoint;
            // Kerning moves the pen before the glyph is placed, the advance after it.
            pen += measure.kerning(previous, c);
            if (isVisibleCharacter(c)) {
                layout.glyphs.push_back({c, k, pen, y});
            }
            pen += measure.advance(c, stretch);
            // This is the caret in front of character k + 1. At a wrap without a line feed it
            // stays at the end of the upper line.
            layout.caretPositions[k + 1] = Point(pen, y);
            previous = c;
        }
        line.width = pen;
        // The caret after a line feed belongs at the start of the next line, which exists because
        // a paragraph follows each line feed, even if it is empty.
        if (line.endsWithNewline) {
            y += measure.lineSpacing;
            layout.caretPositions[line.newlineIndex + 1] = Point(0.0f, y);
        } else if (l + 1 < layout.lines.size()) {
            y += measure.lineSpacing;
        }
    }
    return layout;
}

} // namespace Vorel
