#pragma once

/* Renderer C API for native modules: textures in a window's texture pool.
 * Process thread only. Every function returns 1 on success and 0 on failure
 * (among them an unknown window, one without a renderer, a size beyond the
 * device's limits and a GPU failure, which is logged). */

#include "app/TeskExport.h"

#include <stdint.h>

/* A zero-filled RGBA texture of that size under the name. */
TESK_API int32_t tesk_renderer_create_texture_rgba(uint32_t window_id, const char* name,
                                                   int32_t width, int32_t height, int32_t mipmaps);
/* Uploads RGBA8 pixels (stride bytes per source row) into the named texture. */
TESK_API int32_t tesk_renderer_update_texture_rgba(uint32_t window_id, const char* name,
                                                   const uint8_t* pixels, int32_t stride,
                                                   int32_t width, int32_t height, int32_t mipmaps);
TESK_API int32_t tesk_renderer_destroy_texture(uint32_t window_id, const char* name);
/* Draws the window in its next frame. */
TESK_API int32_t tesk_renderer_request_window_render(uint32_t window_id);
/* Which device the window's textures live on: 1 or more, 0 when the window
 * has no renderer with textures. A lost device takes every texture made here
 * with it; the number then changes, and the owner uploads its textures
 * again (until then, draws sample the default white texture). */
TESK_API int32_t tesk_renderer_device_generation(uint32_t window_id);
