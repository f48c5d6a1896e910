#pragma once

#include "native/tesk_ui.h"
#include "scene/Text.h"

#include <cstddef>
#include <cstdint>

// What the UI text functions and their handle-addressed twins share: the
// size limit and the colour-area and measuring records.
namespace Vorel::TextChanges {

// Larger sizes ask the rasteriser for glyphs no atlas holds; a size of -5
// from a script arrives as 4,294,967,291.
inline constexpr uint32_t largestSize = 1024;

inline bool validSize(uint32_t size) {
    return size != 0 && size <= largestSize;
}

// 1 with the area's id written, or 0 when the text refuses the range.
int addColourArea(Text& text, size_t start, size_t end, uint32_t* outId, TeskUiVec4 colour);

// Writes the number of areas and copies the first `capacity` of them.
void listColourAreas(const Text& text, TeskUiTextColourArea* out, size_t capacity,
                     size_t* outCount);

// The prepared text's size, line advance and line count: 1, or 0 without a font.
int measure(Text& text, TeskUiTextMetrics* out);

} // namespace Vorel::TextChanges
