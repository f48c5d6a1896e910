#!/usr/bin/env bash
# The dynamic symbol table of the executable holds the C API and the QuickJS
# API, the renderable classes native modules may make, and none of the
# project's other C++ internals.
set -euo pipefail
symbols="$(nm -D --defined-only "$1" | awk '{print $3}')"
status=0
for name in tesk_engine_validate_version tesk_ui_create_element tesk_ui_element_exists vorel_input_set_handlers tesk_engine_set_run_state tesk_geometry_bearing tesk_random_get_int tesk_assets_read_all vorel_renderable_register vorel_renderable_set_text_font tesk_renderer_create_texture_rgba \
            tesk_image_exists tesk_image_destroy tesk_image_unload tesk_image_free_buffer tesk_image_load \
            tesk_image_gradient tesk_image_resize tesk_image_blur tesk_image_crop tesk_image_perceptual_hash \
            tesk_image_encode tesk_image_render tesk_screenshot_capture \
            JS_NewRuntime JS_Eval _ZN5Vorel4TextC1Ev _ZN5Vorel7TileMapC1Ev _ZTIN5Vorel4TextE; do
    grep -qx "$name" <<<"$symbols" || { echo "not exported: $name"; status=1; }
done
internals="$(grep -E '^_Z(T[IVS]N|N)K?5Vorel' <<<"$symbols" |
             grep -Ev '^_Z(T[IVS]N|N)K?5Vorel(10Renderable|4Text|7TileMap)[A-Z0-9]' || true)"
if [ -n "$internals" ]; then
    echo "C++ internals exported:"; head <<<"$internals"; status=1
fi
exit $status
