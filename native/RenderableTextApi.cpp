/*
 * Changes and measures texts and reads and writes tile maps, both named by handle. Most text
 * setters go through reshape, so the text is prepared again before the call returns; the tile
 * functions use plain change, which does not prepare. Functions whose body can itself fail use
 * onRenderable, since change reports 1 whenever its callback returns. Null output pointers are
 * refused before the handle is looked up.
 */
#include "native/EnumerationCode.h"
#include "native/RenderableFrame.h"
#include "native/TextChanges.h"
#include "native/UiRecords.h"
#include "native/vorel_renderable.h"
#include "renderer/Font.h"
#include "renderer/VulkanRenderer.h"
#include "scene/Text.h"
#include "scene/TileMap.h"

#include <vector>

using namespace Vorel;

// Unlike the UI functions, these dirty no element's layout: a registered text
// is laid out again only when its element is.

int vorel_renderable_set_text_string(uint32_t handle, const char* utf8) {
    if (!utf8) {
        return 0;
    }
    return RenderableFrame::reshape<Text>(__func__, handle,
                                          [&](Text& text) { text.setString(utf8); });
}

// The window only chooses whose renderer's fonts supply the font.
int vorel_renderable_set_text_font(uint32_t handle, uint32_t window, const char* fontName) {
    // onRenderer supplies the renderer that the font is asked from, so the handle is resolved by
    // hand here instead of through RenderableFrame.
    return UiFrame::onRenderer(__func__, window, 0, [&](Window&, VulkanRenderer& renderer) {
        if (!fontName) {
            return 0;
        }
        const std::shared_ptr<Renderable> held = RenderableFrame::resolve(handle);
        auto* text = dynamic_cast<Text*>(held.get());
        if (!text) {
            return 0;
        }
        // Asked for after the text is known, so a bad handle causes no font work, and a font that
        // cannot be had leaves the text with its present one.
        const auto font = renderer.ensure_font(fontName);
        if (!font) {
            return 0;
        }
        text->setFont(font);
        // Stands in for the preparing that reshape does in the other setters.
        text->prepare();
        return 1;
    });
}

int vorel_renderable_set_text_size(uint32_t handle, uint32_t size) {
    if (!TextChanges::validSize(size)) {
        return 0;
    }
    return RenderableFrame::reshape<Text>(__func__, handle,
                                          [&](Text& text) { text.setCharacterSize(size); });
}

int vorel_renderable_set_text_letter_spacing(uint32_t handle, float spacing) {
    return RenderableFrame::reshape<Text>(__func__, handle,
                                          [&](Text& text) { text.setLetterSpacing(spacing); });
}

int vorel_renderable_set_text_line_spacing(uint32_t handle, float factor) {
    return RenderableFrame::reshape<Text>(__func__, handle,
                                          [&](Text& text) { text.setLineSpacing(factor); });
}

int vorel_renderable_set_text_colour(uint32_t handle, TeskUiVec4 colour) {
    return RenderableFrame::reshape<Text>(
        __func__, handle, [&](Text& text) { text.setFillColor(UiRecords::toColour(colour)); });
}

int vorel_renderable_set_text_justify(uint32_t handle, int32_t justify) {
    return RenderableFrame::reshape<Text>(__func__, handle, [&](Text& text) {
        // The caller's integer passes through enumerationCode before the cast, as do the
        // alignment, layout mode and metrics basis below.
        text.setJustify(static_cast<Text::Justify>(enumerationCode(justify, 2)));
    });
}

int vorel_renderable_set_text_vertical_align(uint32_t handle, int32_t align) {
    return RenderableFrame::reshape<Text>(__func__, handle, [&](Text& text) {
        text.setVerticalAlign(static_cast<Text::VerticalAlign>(enumerationCode(align, 2)));
    });
}

int vorel_renderable_set_text_layout_mode(uint32_t handle, int32_t mode) {
    return RenderableFrame::reshape<Text>(__func__, handle, [&](Text& text) {
        text.setLayoutMode(static_cast<Text::LayoutMode>(enumerationCode(mode, 2)));
    });
}

// Shows from the next rebuild; the text is not prepared here.
int vorel_renderable_set_text_metrics_basis(uint32_t handle, int32_t basis) {
    return RenderableFrame::change<Text>(__func__, handle, [&](Text& text) {
        text.setMetricsBasis(static_cast<Text::MetricsBasis>(enumerationCode(basis, 1)));
    });
}

int vorel_renderable_set_text_aabb(uint32_t handle, TeskUiAabb box) {
    return RenderableFrame::reshape<Text>(
        __func__, handle, [&](Text& text) { text.setLayoutBounds(UiRecords::toAabb(box)); });
}

int vorel_renderable_clear_text_aabb(uint32_t handle) {
    return RenderableFrame::reshape<Text>(__func__, handle,
                                          [](Text& text) { text.clearLayoutBounds(); });
}

int vorel_renderable_add_text_colour_area(uint32_t handle, size_t start, size_t end,
                                          uint32_t* outId, TeskUiVec4 colour) {
    if (!outId) {
        return 0;
    }
    return RenderableFrame::onRenderable<Text>(__func__, handle, 0, [&](Text& text) {
        // The outcome of addColourArea is passed on, so finding the text is not enough for a 1.
        return TextChanges::addColourArea(text, start, end, outId, colour);
    });
}

int vorel_renderable_delete_text_colour_area(uint32_t handle, uint32_t areaId) {
    // 0 stands for an unknown handle and equally for an area that was not deleted.
    return RenderableFrame::onRenderable<Text>(
        __func__, handle, 0, [&](Text& text) { return text.deleteColourArea(areaId) ? 1 : 0; });
}

int vorel_renderable_list_text_colour_areas(uint32_t handle, TeskUiTextColourArea* out,
                                            size_t capacity, size_t* outCount) {
    // A null out is accepted with capacity 0, for a call that has no room to offer; outCount is
    // needed in any case.
    if (!outCount || (!out && capacity > 0)) {
        return 0;
    }
    return RenderableFrame::change<Text>(__func__, handle, [&](Text& text) {
        TextChanges::listColourAreas(text, out, capacity, outCount);
    });
}

int vorel_renderable_measure_text(uint32_t handle, TeskUiTextMetrics* out) {
    if (!out) {
        return 0;
    }
    return RenderableFrame::onRenderable<Text>(
        __func__, handle, 0, [&](Text& text) { return TextChanges::measure(text, out); });
}

int vorel_renderable_tile_set(uint32_t handle, uint16_t tile, TeskUiPoint cell) {
    // The map takes the cell first and the tile second, the reverse of this function's order.
    return RenderableFrame::change<TileMap>(
        __func__, handle, [&](TileMap& map) { map.setTile(UiRecords::toPoint(cell), tile); });
}

int vorel_renderable_tile_get(uint32_t handle, uint16_t* out, TeskUiPoint cell) {
    if (!out) {
        return 0;
    }
    // RenderableFrame::read hands its callback a plain Renderable, so change is used to get the
    // TileMap, and the value is written inside.
    return RenderableFrame::change<TileMap>(
        __func__, handle, [&](TileMap& map) { *out = map.getTile(UiRecords::toPoint(cell)); });
}

int vorel_renderable_tile_get_coord(uint32_t handle, TeskUiPoint* out, TeskUiPoint position) {
    if (!out) {
        return 0;
    }
    return RenderableFrame::change<TileMap>(__func__, handle, [&](TileMap& map) {
        *out = UiRecords::toRecord(map.getTileCoord(UiRecords::toPoint(position)));
    });
}

int vorel_renderable_tile_get_map_data(uint32_t handle, const uint16_t** outData,
                                       size_t* outCount) {
    if (!outData || !outCount) {
        return 0;
    }
    // No tiles are copied: the caller gets a pointer from the map's data, which must not be used
    // once that data is replaced or the map is gone.
    return RenderableFrame::change<TileMap>(__func__, handle, [&](TileMap& map) {
        *outData = map.getMapData().data();
        *outCount = map.getMapData().size();
    });
}

int vorel_renderable_tile_set_map_data(uint32_t handle, const uint16_t* tiles, size_t count) {
    if (!tiles && count > 0) {
        return 0;
    }
    return RenderableFrame::change<TileMap>(__func__, handle, [&](TileMap& map) {
        // The tiles are copied into a new vector, so the caller may free its array after the call.
        // Null, let through above with count 0 alone, becomes an empty list.
        map.setMapData(tiles ? std::vector<uint16_t>(tiles, tiles + count)
                             : std::vector<uint16_t>{});
    });
}
