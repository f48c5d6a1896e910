#pragma once

// The UI C functions the script modules call, reached through one table so
// that a test can put recording stand-ins in their place.

#include "native/tesk_ui.h"

namespace Module::UserInterfaceInternal {

struct UiNativeCalls {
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
    decltype(&tesk_ui_set_scroll) setScroll = &tesk_ui_set_scroll;
    decltype(&tesk_ui_stop_scroll) stopScroll = &tesk_ui_stop_scroll;
    decltype(&tesk_ui_scroll_to) scrollTo = &tesk_ui_scroll_to;
    decltype(&tesk_ui_get_scroll_offset) getScrollOffset = &tesk_ui_get_scroll_offset;
    decltype(&tesk_ui_set_input_options) setInputOptions = &tesk_ui_set_input_options;
    decltype(&vorel_input_set_options) setWindowOptions = &vorel_input_set_options;
    decltype(&tesk_ui_set_hit_target) setHitTarget = &tesk_ui_set_hit_target;
    decltype(&tesk_ui_set_input_handler) setInputHandler = &tesk_ui_set_input_handler;
    decltype(&vorel_input_set_handlers) setWindowHandlers = &vorel_input_set_handlers;
};

// The table in use; the real C functions unless a test replaced them.
const UiNativeCalls& uiNative();

// Puts `calls` in place of the C functions while it lives (tests only; the
// table must outlive every queued call).
class UiNativeCallsOverride {
public:
    explicit UiNativeCallsOverride(const UiNativeCalls& calls);
    ~UiNativeCallsOverride();
    UiNativeCallsOverride(const UiNativeCallsOverride&) = delete;
    UiNativeCallsOverride& operator=(const UiNativeCallsOverride&) = delete;

private:
    const UiNativeCalls* previous;
};

} // namespace Module::UserInterfaceInternal
