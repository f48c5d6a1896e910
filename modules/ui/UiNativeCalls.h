/*
 * Gathers the C and C++ functions behind the UI script modules into one table of function
 * pointers. A default-constructed table points at the real functions, and uiNative() returns
 * whichever table is in use. The bindings call uiNative() inside their queued works, not when they
 * are registered, so an override takes effect for works that run while it is in place. Such an
 * override swaps the table for the whole process, not for one thread or one runtime.
 */
#pragma once

// The UI C functions the script modules call, reached through one table so
// that a test can put recording stand-ins in their place.

#include "app/tesk_log.h"
#include "native/UiScriptSupport.h"
#include "native/tesk_ui.h"

namespace Module::UserInterfaceInternal {

struct UiNativeCalls {
    // The pattern of the whole table: decltype(&f) is the pointer type of f, and &f is the default
    // value.
    decltype(&tesk_ui_attach_root) attachRoot = &tesk_ui_attach_root;
    decltype(&tesk_ui_attach) attach = &tesk_ui_attach;
    decltype(&tesk_ui_set_element_id) setElementId = &tesk_ui_set_element_id;
    decltype(&tesk_ui_get_element_by_id) getElementById = &tesk_ui_get_element_by_id;
    decltype(&tesk_ui_detach) detach = &tesk_ui_detach;
    decltype(&tesk_ui_set_position) setPosition = &tesk_ui_set_position;
    decltype(&tesk_ui_set_origin) setOrigin = &tesk_ui_set_origin;
    decltype(&tesk_ui_set_scale) setScale = &tesk_ui_set_scale;
    decltype(&tesk_ui_set_rotation) setRotation = &tesk_ui_set_rotation;
    decltype(&tesk_ui_set_enabled) setEnabled = &tesk_ui_set_enabled;
    decltype(&tesk_ui_destroy_element) destroyElement = &tesk_ui_destroy_element;
    decltype(&tesk_ui_set_inherit_animation) setInheritAnimation = &tesk_ui_set_inherit_animation;
    decltype(&tesk_ui_set_opacity_mode) setOpacityMode = &tesk_ui_set_opacity_mode;
    decltype(&tesk_ui_set_content_positioning) setContentPositioning =
        &tesk_ui_set_content_positioning;
    decltype(&tesk_ui_set_clip_to_bounds) setClipToBounds = &tesk_ui_set_clip_to_bounds;
    decltype(&tesk_ui_set_clip_to_mask) setClipToMask = &tesk_ui_set_clip_to_mask;
    decltype(&tesk_ui_set_clip_mask_alpha_threshold) setClipMaskAlphaThreshold =
        &tesk_ui_set_clip_mask_alpha_threshold;
    // Receives options that were parsed when the script made its call, so it can run on a thread
    // where script values must not be touched.
    decltype(&tesk_ui_set_scroll) setScroll = &tesk_ui_set_scroll;
    decltype(&tesk_ui_stop_scroll) stopScroll = &tesk_ui_stop_scroll;
    // Takes the offset as a TeskUiPoint; the scrollTo binding builds one from the script's point.
    decltype(&tesk_ui_scroll_to) scrollTo = &tesk_ui_scroll_to;
    // Fills the point it is given and returns non-zero on success. The getScrollOffset binding
    // depends on this to tell a missing offset from an offset of zero.
    decltype(&tesk_ui_get_scroll_offset) getScrollOffset = &tesk_ui_get_scroll_offset;
    decltype(&tesk_ui_set_input_options) setInputOptions = &tesk_ui_set_input_options;
    // Bound to a vorel_input function, unlike setInputOptions above, which takes a window and an
    // element.
    decltype(&vorel_input_set_options) setWindowOptions = &vorel_input_set_options;
    decltype(&tesk_ui_set_hit_target) setHitTarget = &tesk_ui_set_hit_target;
    decltype(&tesk_ui_set_input_handler) setInputHandler = &tesk_ui_set_input_handler;
    // Like setWindowOptions, this is a vorel_input function; handlers of single elements go
    // through setInputHandler.
    decltype(&vorel_input_set_handlers) setWindowHandlers = &vorel_input_set_handlers;
    // Element creation.
    decltype(&tesk_ui_create_element) createElement = &tesk_ui_create_element;
    decltype(&tesk_ui_set_renderable_none) setRenderableNone = &tesk_ui_set_renderable_none;
    decltype(&tesk_ui_set_renderable_box) setRenderableBox = &tesk_ui_set_renderable_box;
    decltype(&tesk_ui_set_renderable_circle) setRenderableCircle = &tesk_ui_set_renderable_circle;
    decltype(&tesk_ui_set_renderable_panel) setRenderablePanel = &tesk_ui_set_renderable_panel;
    decltype(&tesk_ui_set_panel_frame) setPanelFrame = &tesk_ui_set_panel_frame;
    decltype(&tesk_ui_set_panel_slice) setPanelSlice = &tesk_ui_set_panel_slice;
    decltype(&tesk_ui_set_renderable_sprite) setRenderableSprite = &tesk_ui_set_renderable_sprite;
    decltype(&tesk_ui_add_sprite_frame) addSpriteFrame = &tesk_ui_add_sprite_frame;
    decltype(&tesk_ui_set_sprite_frame) setSpriteFrame = &tesk_ui_set_sprite_frame;
    decltype(&tesk_ui_set_renderable_mesh) setRenderableMesh = &tesk_ui_set_renderable_mesh;
    decltype(&tesk_ui_set_mesh_geometry) setMeshGeometry = &tesk_ui_set_mesh_geometry;
    decltype(&tesk_ui_set_renderable_polyline) setRenderablePolyline =
        &tesk_ui_set_renderable_polyline;
    decltype(&tesk_ui_set_renderable_particles) setRenderableParticles =
        &tesk_ui_set_renderable_particles;
    decltype(&tesk_ui_set_particle_visual) setParticleVisual = &tesk_ui_set_particle_visual;
    decltype(&tesk_ui_set_renderable_text) setRenderableText = &tesk_ui_set_renderable_text;
    decltype(&tesk_ui_set_text_string) setTextString = &tesk_ui_set_text_string;
    decltype(&tesk_ui_set_text_size) setTextSize = &tesk_ui_set_text_size;
    decltype(&tesk_ui_set_text_font) setTextFont = &tesk_ui_set_text_font;
    decltype(&tesk_ui_set_text_default_font) setTextDefaultFont = &tesk_ui_set_text_default_font;
    decltype(&tesk_ui_set_text_letter_spacing) setTextLetterSpacing =
        &tesk_ui_set_text_letter_spacing;
    decltype(&tesk_ui_set_text_line_spacing) setTextLineSpacing = &tesk_ui_set_text_line_spacing;
    decltype(&tesk_ui_set_text_colour) setTextColour = &tesk_ui_set_text_colour;
    decltype(&tesk_ui_set_text_justify) setTextJustify = &tesk_ui_set_text_justify;
    decltype(&tesk_ui_set_text_vertical_align) setTextVerticalAlign =
        &tesk_ui_set_text_vertical_align;
    decltype(&tesk_ui_set_text_layout_mode) setTextLayoutMode = &tesk_ui_set_text_layout_mode;
    decltype(&tesk_ui_set_text_metrics_basis) setTextMetricsBasis = &tesk_ui_set_text_metrics_basis;
    decltype(&tesk_ui_set_text_aabb) setTextAabb = &tesk_ui_set_text_aabb;
    decltype(&tesk_ui_set_texture) setTexture = &tesk_ui_set_texture;
    decltype(&tesk_ui_set_shader_paths) setShaderPaths = &tesk_ui_set_shader_paths;
    decltype(&tesk_ui_set_element_shader_params) setElementShaderParams =
        &tesk_ui_set_element_shader_params;
    // Layout.
    decltype(&tesk_ui_set_layout_type) setLayoutType = &tesk_ui_set_layout_type;
    decltype(&tesk_ui_set_layout_wrap) setLayoutWrap = &tesk_ui_set_layout_wrap;
    decltype(&tesk_ui_set_layout_wrap_limit) setLayoutWrapLimit = &tesk_ui_set_layout_wrap_limit;
    decltype(&tesk_ui_set_layout_gap) setLayoutGap = &tesk_ui_set_layout_gap;
    decltype(&tesk_ui_set_layout_padding) setLayoutPadding = &tesk_ui_set_layout_padding;
    decltype(&tesk_ui_set_layout_justify) setLayoutJustify = &tesk_ui_set_layout_justify;
    decltype(&tesk_ui_set_layout_align) setLayoutAlign = &tesk_ui_set_layout_align;
    decltype(&tesk_ui_set_layout_grid_columns) setLayoutGridColumns =
        &tesk_ui_set_layout_grid_columns;
    decltype(&tesk_ui_set_layout_grid_rows) setLayoutGridRows = &tesk_ui_set_layout_grid_rows;
    decltype(&tesk_ui_set_layout_grid_column_gap) setLayoutGridColumnGap =
        &tesk_ui_set_layout_grid_column_gap;
    decltype(&tesk_ui_set_layout_grid_row_gap) setLayoutGridRowGap =
        &tesk_ui_set_layout_grid_row_gap;
    decltype(&tesk_ui_set_layout_grid_flow_by_row) setLayoutGridFlowByRow =
        &tesk_ui_set_layout_grid_flow_by_row;
    decltype(&tesk_ui_set_layout_grid_align_items) setLayoutGridAlignItems =
        &tesk_ui_set_layout_grid_align_items;
    decltype(&tesk_ui_set_layout_grid_justify_items) setLayoutGridJustifyItems =
        &tesk_ui_set_layout_grid_justify_items;
    // Takes the four edges as separate numbers, in the order in which readEdges delivers them.
    decltype(&tesk_ui_set_margin) setMargin = &tesk_ui_set_margin;
    // The setContentAlign binding calls either this or the two align functions below, not both,
    // within one work.
    decltype(&tesk_ui_set_content_fill) setContentFill = &tesk_ui_set_content_fill;
    // The setContentAlign binding ignores the results of this function and the next one, so a
    // failure here does not reach the script.
    decltype(&tesk_ui_set_content_align_x) setContentAlignX = &tesk_ui_set_content_align_x;
    decltype(&tesk_ui_set_content_align_y) setContentAlignY = &tesk_ui_set_content_align_y;
    decltype(&tesk_ui_set_layout_size) setLayoutSize = &tesk_ui_set_layout_size;
    decltype(&tesk_ui_set_layout_auto) setLayoutAuto = &tesk_ui_set_layout_auto;
    decltype(&tesk_ui_set_grow) setGrow = &tesk_ui_set_grow;
    decltype(&tesk_ui_set_shrink) setShrink = &tesk_ui_set_shrink;
    decltype(&tesk_ui_set_layout_order) setLayoutOrder = &tesk_ui_set_layout_order;
    decltype(&tesk_ui_set_layout_absolute_position) setLayoutAbsolutePosition =
        &tesk_ui_set_layout_absolute_position;
    // Takes a whole box record, which the setLayoutAABB binding fills from two corners.
    decltype(&tesk_ui_set_layout_absolute_aabb) setLayoutAbsoluteAabb =
        &tesk_ui_set_layout_absolute_aabb;
    // Animation.
    decltype(&tesk_ui_create_animation) createAnimation = &tesk_ui_create_animation;
    decltype(&tesk_ui_update_animation) updateAnimation = &tesk_ui_update_animation;
    decltype(&tesk_ui_start_animation) startAnimation = &tesk_ui_start_animation;
    decltype(&tesk_ui_stop_animation) stopAnimation = &tesk_ui_stop_animation;
    decltype(&tesk_ui_set_animation_time) setAnimationTime = &tesk_ui_set_animation_time;
    decltype(&tesk_ui_clear_animation_time) clearAnimationTime = &tesk_ui_clear_animation_time;
    decltype(&Vorel::setOnAnimationEndHeld) setOnAnimationEnd = &Vorel::setOnAnimationEndHeld;
    // Measurement and queries.
    decltype(&tesk_ui_get_renderable_bounds) getRenderableBounds = &tesk_ui_get_renderable_bounds;
    decltype(&tesk_ui_get_renderable_size) getRenderableSize = &tesk_ui_get_renderable_size;
    decltype(&tesk_ui_measure_text) measureText = &tesk_ui_measure_text;
    // The index is unsigned here, so a negative index from a script arrives as a very large one.
    decltype(&tesk_ui_get_text_caret_position) getTextCaretPosition =
        &tesk_ui_get_text_caret_position;
    // The output pointer comes before the point, while getTextCaretPosition takes its output last.
    decltype(&tesk_ui_hit_test_text) hitTestText = &tesk_ui_hit_test_text;
    // Its type also serves for getRenderableBounds: addBoundsQuery accepts either member, so the
    // two signatures must stay the same.
    decltype(&tesk_ui_get_element_frame) getElementFrame = &tesk_ui_get_element_frame;
    decltype(&tesk_ui_set_font_options) setFontOptions = &tesk_ui_set_font_options;
    // Textures, shaders and their parameters.
    decltype(&tesk_ui_clear_texture) clearTexture = &tesk_ui_clear_texture;
    decltype(&tesk_ui_clear_shader) clearShader = &tesk_ui_clear_shader;
    decltype(&tesk_ui_set_shader_params) setShaderParams = &tesk_ui_set_shader_params;
    // Text.
    decltype(&tesk_ui_add_text_colour_area) addTextColourArea = &tesk_ui_add_text_colour_area;
    decltype(&tesk_ui_list_text_colour_areas) listTextColourAreas = &tesk_ui_list_text_colour_areas;
    decltype(&tesk_ui_delete_text_colour_area) deleteTextColourArea =
        &tesk_ui_delete_text_colour_area;
    decltype(&tesk_ui_clear_text_aabb) clearTextAabb = &tesk_ui_clear_text_aabb;
    // Shapes, sprites and renderable handles.
    decltype(&tesk_ui_set_box_colour) setBoxColour = &tesk_ui_set_box_colour;
    decltype(&tesk_ui_set_panel_colour) setPanelColour = &tesk_ui_set_panel_colour;
    decltype(&tesk_ui_set_circle_colour) setCircleColour = &tesk_ui_set_circle_colour;
    decltype(&tesk_ui_set_circle_inset) setCircleInset = &tesk_ui_set_circle_inset;
    decltype(&tesk_ui_set_circle_start) setCircleStart = &tesk_ui_set_circle_start;
    decltype(&tesk_ui_set_circle_end) setCircleEnd = &tesk_ui_set_circle_end;
    decltype(&tesk_ui_set_circle_resolution) setCircleResolution = &tesk_ui_set_circle_resolution;
    decltype(&tesk_ui_set_circle_rect) setCircleRect = &tesk_ui_set_circle_rect;
    // Together with windowExists, a C++ helper of Vorel kept in the table so that a test can
    // replace it like the C functions.
    decltype(&Vorel::registerElementRenderable) registerElementRenderable =
        &Vorel::registerElementRenderable;
    decltype(&Vorel::uiWindowExists) windowExists = &Vorel::uiWindowExists;
    decltype(&tesk_ui_get_layout_size) getLayoutSize = &tesk_ui_get_layout_size;
    decltype(&tesk_ui_set_align_self) setAlignSelf = &tesk_ui_set_align_self;
    decltype(&tesk_ui_set_grid_placement) setGridPlacement = &tesk_ui_set_grid_placement;
    decltype(&tesk_ui_set_layout_min_size) setLayoutMinSize = &tesk_ui_set_layout_min_size;
    decltype(&tesk_ui_set_layout_max_size) setLayoutMaxSize = &tesk_ui_set_layout_max_size;
    // Not a UI function, but listed so that a test can also catch the warnings that go through
    // this table.
    decltype(&tesk_log_warn) logWarn = &tesk_log_warn;
};

// A member of the table, looked up when a work runs so that a test's table
// in place then is the one called.
template <typename Function>
using SetterOf = Function UiNativeCalls::*;

// The table in use; the real C functions unless a test replaced them.
const UiNativeCalls& uiNative();

// Puts `calls` in place of the C functions while it lives (tests only; the
// table must outlive every queued call).
class UiNativeCallsOverride {
public:
    // Keeps the address of `calls`, not a copy, so a temporary table would leave the pointer
    // dangling. Later changes to the table are seen by the works that follow.
    explicit UiNativeCallsOverride(const UiNativeCalls& calls);
    // Puts the earlier table back. With A made first and B second, B remembers A's table; if A
    // ended first, the real table would return for a while and then B would bring A's back.
    ~UiNativeCallsOverride();
    // A copy would restore the earlier table a second time when it ended, perhaps in the middle of
    // another override.
    UiNativeCallsOverride(const UiNativeCallsOverride&) = delete;
    UiNativeCallsOverride& operator=(const UiNativeCallsOverride&) = delete;

private:
    // The table to restore, not owned. For the outermost override this is the real one.
    const UiNativeCalls* previous;
};

} // namespace Module::UserInterfaceInternal
