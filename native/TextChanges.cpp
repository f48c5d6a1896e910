/*
 * Adds and lists the colour areas of a text and measures it, converting between scene types and C
 * records. Failure is reported as 0, and the output is then left unwritten.
 */
#include "native/TextChanges.h"

#include "native/UiRecords.h"
#include "renderer/Font.h"

#include <algorithm>

namespace Vorel::TextChanges {

int addColourArea(Text& text, size_t start, size_t end, uint32_t* outId, TeskUiVec4 colour) {
    const uint32_t id = text.addColourArea(start, end, UiRecords::toColour(colour));
    // Id 0 is the text's refusal, so it can't be handed out as an area's id.
    if (id == 0) {
        return 0;
    }
    *outId = id;
    return 1;
}

void listColourAreas(const Text& text, TeskUiTextColourArea* out, size_t capacity,
                     size_t* outCount) {
    // With five areas and a capacity of 3, outCount becomes 5 and three are copied; a capacity of
    // 0 just asks for the count.
    const auto& areas = text.getColourAreas();
    *outCount = areas.size();
    const size_t copied = std::min(capacity, areas.size());
    for (size_t i = 0; i < copied; ++i) {
        const Text::ColourArea& area = areas[i];
        out[i].id = area.id;
        out[i].start = area.start;
        out[i].end = area.end;
        out[i].colour = TeskUiVec4{area.colour.r, area.colour.g, area.colour.b, area.colour.a};
    }
}

int measure(Text& text, TeskUiTextMetrics* out) {
    // Must come before the bounds and line count are read, so that they reflect pending changes.
    text.prepare();
    const vkr::FontMetrics* font = text.getFont();
    if (!font) {
        return 0;
    }
    out->size = UiRecords::toRecord(text.getLocalBoundsAABB().size);
    // A font spacing of 20 with a text factor of 1.5 advances 30 per line.
    out->lineAdvance = font->getLineSpacing(text.getCharacterSize()) * text.getLineSpacing();
    out->lineCount = text.getLineCount();
    return 1;
}

} // namespace Vorel::TextChanges
