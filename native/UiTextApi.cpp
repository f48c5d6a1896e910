/*
 * These C functions change and query the text that a UI element shows. Null pointers and an
 * invalid size are turned away first; then a UiFrame helper finds the target and runs a lambda
 * whose result becomes the return value. Most appearance setters share reshapeText, while the font
 * setters share giveTextFont because fonts come from the window's renderer. Caret queries share
 * onPreparedText, which also supplies the matrix that maps text coordinates to the element's.
 */
#include "native/EnumerationCode.h"
#include "native/TextCaret.h"
#include "native/TextChanges.h"
#include "native/UiFrame.h"
#include "native/UiRecords.h"
#include "native/tesk_ui.h"
#include "renderer/Font.h"
#include "renderer/FontFileLookup.h"
#include "scene/Text.h"
#include "ui/ContentPlacement.h"

#include <algorithm>
#include <iostream>
#include <string>

using namespace Vorel;

namespace {

// The caller passes its own __func__ down, because __func__ evaluated in here would name this
// helper instead of the API function.
template <typename Change>
int reshapeText(const char* function, uint32_t window, int32_t element, Change&& change) {
    return UiFrame::reshape<Text>(function, window, element, std::forward<Change>(change));
}

// body(Text&, toElement) gives the result; the text is prepared first, so
// queries see every earlier change. toElement maps the text's coordinates
// to the element's as drawing places the text, so that carets answer in the
// coordinates of an input event's local point.
template <typename Body>
int onPreparedText(const char* function, uint32_t window, int32_t element, Body&& body) {
    return UiFrame::onElement(function, window, element, 0, [&](UserInterface&, UiElement& target) {
        // Any other kind of renderable makes the cast null. The query then fails before its body
        // runs, so the caller's output stays untouched.
        auto* text = dynamic_cast<Text*>(target.renderable.get());
        if (!text) {
            return 0;
        }
        // The metrics basis setter leaves the text unprepared, so a caret query that follows it
        // depends on this call. The matrix is computed afterwards, when the text's size is
        // current.
        text->prepare();
        return body(*text, ContentPlacement::renderableToElement(target));
    });
}

// The fourth component of 1 makes the matrix's translation count: a matrix that moves by (10, 5)
// takes caret (3, 0) to (13, 5), whereas 0 would leave it at (3, 0). There is no division by w, so
// the matrix must be affine.
Point caretInElement(const glm::mat4& toElement, Point caret) {
    const glm::vec4 placed = toElement * glm::vec4(caret.x, caret.y, 0.0f, 1.0f);
    return Point(placed.x, placed.y);
}

// The count is also the highest caret index: three characters have carets 0 to 3, the last one
// standing after the text.
size_t charactersOf(const Text& text) {
    return TextCaret::countCharacters(text.getString());
}

} // namespace

// An unchanged string changes nothing, so a script may set it every frame.
int tesk_ui_set_text_string(uint32_t window, int32_t element, const char* utf8) {
    if (!utf8) {
        return 0;
    }
    return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface& ui, UiElement& target) {
        auto* text = dynamic_cast<Text*>(target.renderable.get());
        if (!text) {
            return 0;
        }
        if (text->getString() != utf8) {
            text->setString(utf8);
            // A new string can change the text's size, so it is rebuilt before the element's
            // layout is marked for recalculation.
            text->prepare();
            ui.markLayoutDirty(target);
        }
        // An unchanged string also reports success; 0 is kept for failures.
        return 1;
    });
}

int tesk_ui_set_text_size(uint32_t window, int32_t element, uint32_t size) {
    // Sizes such as 0 or 1,025 fail before the window or element is looked up, so the text keeps
    // the size it had.
    if (!TextChanges::validSize(size)) {
        return 0;
    }
    return reshapeText(__func__, window, element, [&](Text& text) { text.setCharacterSize(size); });
}

int tesk_ui_set_text_letter_spacing(uint32_t window, int32_t element, float spacing) {
    return reshapeText(__func__, window, element,
                       [&](Text& text) { text.setLetterSpacing(spacing); });
}

int tesk_ui_set_text_line_spacing(uint32_t window, int32_t element, float factor) {
    return reshapeText(__func__, window, element, [&](Text& text) { text.setLineSpacing(factor); });
}

int tesk_ui_set_text_colour(uint32_t window, int32_t element, TeskUiVec4 colour) {
    return reshapeText(__func__, window, element,
                       [&](Text& text) { text.setFillColor(UiRecords::toColour(colour)); });
}

int tesk_ui_add_text_colour_area(uint32_t window, int32_t element, size_t start, size_t end,
                                 uint32_t* outId, TeskUiVec4 colour) {
    // Deleting an area takes its id, so a call with nowhere to write the id fails before an area
    // is made.
    if (!outId) {
        return 0;
    }
    return UiFrame::onRenderable<Text>(__func__, window, element, 0, [&](Text& text) {
        return TextChanges::addColourArea(text, start, end, outId, colour);
    });
}

int tesk_ui_list_text_colour_areas(uint32_t window, int32_t element, TeskUiTextColourArea* out,
                                   size_t capacity, size_t* outCount) {
    // A null array is accepted with capacity 0, which lets a caller ask for the count first and
    // allocate afterwards. With three areas and room for two, the count is 3 and two are copied.
    if (!outCount || (!out && capacity > 0)) {
        return 0;
    }
    return UiFrame::onRenderable<Text>(__func__, window, element, 0, [&](Text& text) {
        TextChanges::listColourAreas(text, out, capacity, outCount);
        return 1;
    });
}

int tesk_ui_delete_text_colour_area(uint32_t window, int32_t element, uint32_t areaId) {
    return UiFrame::onRenderable<Text>(__func__, window, element, 0, [&](Text& text) {
        return text.deleteColourArea(areaId) ? 1 : 0;
    });
}

namespace {

// A font that cannot be found leaves the text with the font it had.
int giveTextFont(const char* function, uint32_t window, int32_t element,
                 const std::string& fontName) {
    return UiFrame::onRendererUi(
        function, window, 0, [&](Window&, VulkanRenderer& renderer, UserInterface& ui) {
            UiElement* target = ui.findElement(element);
            // An unknown element and one that shows no text both end up as null here and fail
            // alike.
            auto* text = target ? dynamic_cast<Text*>(target->renderable.get()) : nullptr;
            if (!text) {
                return 0;
            }
            // The font is requested only once the text is known to exist, so a wrong element id
            // loads nothing.
            const auto font = renderer.ensure_font(fontName);
            if (!font) {
                // The return value 0 also covers an unknown window or element, so the log is what
                // tells a missing font apart.
                std::cerr << "[vorel] text element " << element << " left without a font: '"
                          << fontName << "'\n";
                return 0;
            }
            text->setFont(font);
            text->prepare();
            return 1;
        });
}

} // namespace

int tesk_ui_set_text_font(uint32_t window, int32_t element, const char* fontName) {
    // giveTextFont takes a std::string, which cannot be built from a null pointer.
    if (!fontName) {
        return 0;
    }
    return giveTextFont(__func__, window, element, fontName);
}

// The default font is cached under its file's path, like any font named by
// its file.
int tesk_ui_set_text_default_font(uint32_t window, int32_t element) {
    return giveTextFont(__func__, window, element, vkr::defaultFontFile());
}

int tesk_ui_set_font_options(uint32_t window, const char* fontName, int32_t useMipmaps,
                             int32_t lightHinting) {
    if (!fontName) {
        return 0;
    }
    return UiFrame::onRenderer(__func__, window, 0, [&](Window&, VulkanRenderer& renderer) {
        // No element is involved: the options belong to the font itself, and requesting it here
        // allows them to be set before a text uses it.
        const auto font = renderer.ensure_font(fontName);
        if (!font) {
            return 0;
        }
        font->setUseMipmapsForAtlas(useMipmaps != 0);
        font->setLightHinting(lightHinting != 0);
        return 1;
    });
}

int tesk_ui_set_text_justify(uint32_t window, int32_t element, int32_t justify) {
    return reshapeText(__func__, window, element, [&](Text& text) {
        // The 2 is the highest valid code. A code such as 5 is replaced by the default before the
        // cast, which relies on the enumerators having the values listed in tesk_ui.h.
        text.setJustify(static_cast<Text::Justify>(enumerationCode(justify, 2)));
    });
}

int tesk_ui_set_text_vertical_align(uint32_t window, int32_t element, int32_t align) {
    return reshapeText(__func__, window, element, [&](Text& text) {
        text.setVerticalAlign(static_cast<Text::VerticalAlign>(enumerationCode(align, 2)));
    });
}

int tesk_ui_set_text_layout_mode(uint32_t window, int32_t element, int32_t mode) {
    return reshapeText(__func__, window, element, [&](Text& text) {
        text.setLayoutMode(static_cast<Text::LayoutMode>(enumerationCode(mode, 2)));
    });
}

// Shows from the next rebuild; the text is not prepared here.
int tesk_ui_set_text_metrics_basis(uint32_t window, int32_t element, int32_t basis) {
    return UiFrame::onRenderable<Text>(__func__, window, element, 0, [&](Text& text) {
        // There are just two codes here, so the limit is 1 and a 2, valid for the setters above,
        // falls back to the default.
        text.setMetricsBasis(static_cast<Text::MetricsBasis>(enumerationCode(basis, 1)));
        return 1;
    });
}

int tesk_ui_set_text_aabb(uint32_t window, int32_t element, TeskUiAabb box) {
    return reshapeText(__func__, window, element,
                       [&](Text& text) { text.setLayoutBounds(UiRecords::toAabb(box)); });
}

int tesk_ui_clear_text_aabb(uint32_t window, int32_t element) {
    return reshapeText(__func__, window, element, [](Text& text) { text.clearLayoutBounds(); });
}

int tesk_ui_measure_text(uint32_t window, int32_t element, TeskUiTextMetrics* out) {
    if (!out) {
        return 0;
    }
    // Metrics are sizes and counts rather than positions, so they need no mapping to the element
    // and onPreparedText is not used.
    return UiFrame::onRenderable<Text>(__func__, window, element, 0,
                                       [&](Text& text) { return TextChanges::measure(text, out); });
}

int tesk_ui_get_text_caret_position(uint32_t window, int32_t element, size_t index,
                                    TeskUiPoint* out) {
    if (!out) {
        return 0;
    }
    // An index past the end is lowered to the character count: for "abc", 10 becomes 3, the caret
    // after the last character.
    return onPreparedText(__func__, window, element, [&](Text& text, const glm::mat4& toElement) {
        *out = UiRecords::toRecord(
            caretInElement(toElement, text.findCharacterPos(std::min(index, charactersOf(text)))));
        return 1;
    });
}

int tesk_ui_hit_test_text(uint32_t window, int32_t element, size_t* outIndex, TeskUiPoint point) {
    if (!outIndex) {
        return 0;
    }
    return onPreparedText(__func__, window, element, [&](Text& text, const glm::mat4& toElement) {
        // One layout for every caret, kept by the text: laying the text out
        // per caret costs a long text seconds.
        const std::vector<Point>& carets = text.caretPositions();
        *outIndex = TextCaret::nearestIndex(
            charactersOf(text),
            [&](size_t index) {
                // Carets are mapped into the element's coordinates, where the point already is, so
                // the matrix never has to be inverted. The index is held to the last stored caret,
                // which relies on the list having at least one entry, even for an empty text.
                return caretInElement(toElement, carets[std::min(index, carets.size() - 1)]);
            },
            UiRecords::toPoint(point));
        return 1;
    });
}
