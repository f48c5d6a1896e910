// Text bytes of any kind decoded as texts decode them and laid out in lines
// within a wrap width, as drawn texts and their caret queries are. Decoding
// never fails, numbers the characters in order and gives back exactly the
// characters of well-formed text; the layout covers the characters in
// order, line after line, places each visible one once, and gives a finite
// caret in front of every character and after the last.

#include "FuzzCheck.h"
#include "app/TextInputStateCheck.h"
#include "renderer/FontMetrics.h"
#include "scene/Utf8.h"
#include "scene/WrappedLayout.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace {

// A font whose glyphs advance by a width of their own; only what layout
// asks of a font answers anything.
class SteppedFont : public vkr::FontMetrics {
public:
    // The advance runs from 1 to 13 and depends on the codepoint alone, not on size or weight: 'A'
    // is 65, a multiple of 13, and gets 1, while 'B' gets 2. The caller receives a reference into
    // the map, which stays valid while other glyphs are added, because std::map does not move its
    // entries.
    const vkr::Glyph& getGlyph(std::uint32_t codepoint, std::uint32_t, bool, float) const override {
        vkr::Glyph& glyph = glyphs[codepoint];
        glyph.advance = 1.0f + static_cast<float>(codepoint % 13);
        return glyph;
    }
    bool hasGlyph(std::uint32_t) const override { return true; }
    // Gives -1, 0 or 1, and 0 where either neighbour is 0. The pair 'A' and 'A' has an exclusive
    // or of 0 and gets -1, which cancels the advance of 1, so the layout also meets characters
    // that take up no width.
    float getKerning(std::uint32_t first, std::uint32_t second, std::uint32_t, bool) const override {
        return first == 0 || second == 0 ? 0.0f : static_cast<float>((first ^ second) % 3) - 1.0f;
    }
    // Size 16 gives a spacing of 20, an ascender of 12 and a descender of -4. The descender is
    // negative because it lies below the baseline, and the two together span the size.
    float getLineSpacing(std::uint32_t size) const override { return 1.25f * static_cast<float>(size); }
    float getAscender(std::uint32_t size) const override { return 0.75f * static_cast<float>(size); }
    float getDescender(std::uint32_t size) const override { return -0.25f * static_cast<float>(size); }
    float getUnderlinePosition(std::uint32_t) const override { return 1.0f; }
    float getUnderlineThickness(std::uint32_t) const override { return 1.0f; }
    float getRasterScale() const override { return 1.0f; }
    vk::TextureHandle getTexture(std::uint32_t) const override { return {}; }
    Atlas getAtlas(std::uint32_t) const override { return {}; }
    std::uint64_t getImageCacheId(std::uint32_t) const override { return 0; }
    std::uint64_t getTextureCacheId(std::uint32_t) const override { return 0; }
    void addAtlasListener(std::uint32_t, AtlasListener, void*) const override {}
    void removeAtlasListener(std::uint32_t, void*) const override {}

private:
    // Mutable because getGlyph is const yet has to keep the glyph it returns a reference to.
    mutable std::map<std::uint32_t, vkr::Glyph> glyphs;
};

// Zero, negative, infinite and NaN widths stand beside ordinary ones; checkLayout asks for finite
// results with all of them.
constexpr float wrapWidths[] = {0.0f, 1.0f, 7.5f, 40.0f, 300.0f, -5.0f,
                                std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};
// Long enough for many lines, short enough to stay quick.
constexpr size_t mostTextBytes = 4096;

// Writes a codepoint as UTF-8 without judging it, surrogates included. U+00E9 gives C3 A9: its
// upper bits, 3, go into the first byte and its lower six bits, 29 in hexadecimal, into the
// second.
std::string encoded(std::uint32_t codepoint) {
    std::string bytes;
    if (codepoint < 0x80) {
        bytes += static_cast<char>(codepoint);
    } else if (codepoint < 0x800) {
        bytes += static_cast<char>(0xC0 | (codepoint >> 6));
        bytes += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else if (codepoint < 0x10000) {
        bytes += static_cast<char>(0xE0 | (codepoint >> 12));
        bytes += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else {
        // Takes values up to 0x1FFFFF, beyond the end of Unicode. That one gives the lead byte F7,
        // the last with the pattern of a four-byte character; a larger value would spill into the
        // marker bits.
        bytes += static_cast<char>(0xF0 | (codepoint >> 18));
        bytes += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codepoint & 0x3F));
    }
    return bytes;
}

// Malformed text has to meet only the conditions on count, numbering and range. Well-formed text
// must also come back byte for byte when its characters are encoded again.
void checkDecoding(const std::string& text, const std::vector<Vorel::DecodedCodepoint>& decoded) {
    fuzzCheck(decoded.size() <= text.size(), "a character takes at least one byte");
    std::string again;
    for (size_t index = 0; index < decoded.size(); ++index) {
        fuzzCheck(decoded[index].index == index, "characters are numbered in order");
        // Stands before the call of encoded, which relies on this range.
        fuzzCheck(decoded[index].codepoint <= 0x1FFFFF, "a character fits in four bytes");
        again += encoded(decoded[index].codepoint);
    }
    // Reads as "if the text is clean, then the two are equal".
    fuzzCheck(!TextInputStateCheck::isCleanUtf8(text) || again == text,
              "well-formed text decodes to its own characters");
}

// `characters` is the number of decoded characters, not of bytes. The positions in carets, lines
// and glyphs all count in that unit.
void checkLayout(const Vorel::WrappedLayout& layout, size_t characters) {
    // An empty text still has one caret.
    fuzzCheck(layout.caretPositions.size() == characters + 1, "a caret before every character and after the last");
    for (const Point& caret : layout.caretPositions) {
        fuzzCheck(std::isfinite(caret.x) && std::isfinite(caret.y), "carets are finite");
    }
    std::uint64_t covered = 0;
    for (const Vorel::WrappedLayout::Line& line : layout.lines) {
        // Lines may not overlap, but a line may start past the end of the one before. After a line
        // that ends at 5, a start at 6 passes and a start at 4 fails. Empty lines, with start
        // equal to end, are allowed.
        fuzzCheck(line.start >= covered && line.start <= line.end && line.end <= characters,
                  "lines cover the characters in order");
        fuzzCheck(std::isfinite(line.baselineY) && std::isfinite(line.width),
                  "lines lie at finite baselines with finite widths");
        covered = line.end;
    }
    std::uint64_t next = 0;
    for (const Vorel::WrappedLayout::PlacedGlyph& glyph : layout.glyphs) {
        // As `next` is one past the last glyph, the indices must rise strictly: after character 4
        // a glyph for 5 or later passes, and a second one for 4 fails.
        fuzzCheck(glyph.characterIndex >= next && glyph.characterIndex < characters &&
                      Vorel::isVisibleCharacter(glyph.codepoint),
                  "each visible character is placed once, in order");
        fuzzCheck(std::isfinite(glyph.x) && std::isfinite(glyph.y), "glyphs are placed at finite points");
        next = glyph.characterIndex + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so it outlives the pointer that `measure` holds, and its glyphs are kept from one
    // input to the next.
    static const SteppedFont font;
    FuzzedDataProvider input(data, size);
    Vorel::TextMeasure measure;
    measure.font = &font;
    // Starts at 1, so the layout is not asked for a size of zero.
    measure.characterSize = input.ConsumeIntegralInRange<std::uint32_t>(1, 64);
    measure.bold = input.ConsumeBool();
    measure.whitespaceWidth = static_cast<float>(input.ConsumeIntegralInRange(0, 8));
    // At -4 the spacing outweighs the smallest advance, 1, so the pen may even move backwards.
    measure.letterSpacing = static_cast<float>(input.ConsumeIntegralInRange(-4, 4));
    measure.lineSpacing = static_cast<float>(input.ConsumeIntegralInRange(-4, 4));
    const float wrapWidth = wrapWidths[input.ConsumeIntegralInRange<size_t>(0, std::size(wrapWidths) - 1)];
    const bool justify = input.ConsumeBool();
    // Drawn last, because it takes what the settings leave. FuzzedDataProvider takes numbers from
    // the end of the data and strings from its start, so a seed file is the text itself followed
    // by a few bytes of settings.
    const std::string text = input.ConsumeBytesAsString(std::min(mostTextBytes, input.remaining_bytes()));

    // The same decoded characters go into both checks, so the layout is measured against a count
    // that checkDecoding has already tested.
    const auto decoded = Vorel::decodeCodepoints(text);
    checkDecoding(text, decoded);
    checkLayout(Vorel::buildWrappedLayout(decoded, measure, wrapWidth, justify), decoded.size());
    return 0;
}
