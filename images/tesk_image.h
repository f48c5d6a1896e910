#pragma once

/* Image C API: a process-wide store of RGBA8 images under "/ram/" keys, each
 * producing call also making or refreshing a texture of the named window
 * under the same key. Process thread only. Every int function returns 1 on
 * success and 0 on failure (logging nothing and changing nothing).
 *
 * Destination keys are given the "/ram/" prefix unless they have it; source
 * keys are looked up exactly as given. A result key is written into
 * out/outLength, cut to fit and NUL-terminated; a NULL buffer or a length of
 * 0 receives nothing. */

#include "app/TeskExport.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* One colour stop of a gradient: the colour is straight (not premultiplied);
 * every value is clamped to 0..1. */
typedef struct TeskImageGradientStop {
    float offset;
    float r;
    float g;
    float b;
    float a;
} TeskImageGradientStop;

#ifdef __cplusplus
static_assert(sizeof(TeskImageGradientStop) == 20, "five floats");
#else
_Static_assert(sizeof(TeskImageGradientStop) == 20, "five floats");
#endif

TESK_API bool tesk_image_exists(const char* key);
/* Removes the stored image and the window's texture of that key; keys that
 * begin with "/" other than "/ram/..." are refused. */
TESK_API int tesk_image_destroy(uint32_t windowId, const char* key);
/* Removes a texture that is not a stored image (an asset, a render target)
 * from the window; "/ram/" keys are refused. */
TESK_API int tesk_image_unload(uint32_t windowId, const char* key);
/* Releases a buffer handed out by tesk_image_encode; NULL is ignored. */
TESK_API void tesk_image_free_buffer(void* buffer);

/* Decodes a PNG or JPEG asset (key NULL: "image"); semantic 1 uploads the pixels
 * unchanged (data), any other value as colour. */
TESK_API int tesk_image_load(uint32_t windowId, const char* path, const char* key, bool mipmaps,
                             int semantic, char* out, size_t outLength);
/* type "linear" (values x0, y0, x1, y1) or "radial" (cx, cy, radius, fx, fy,
 * innerRadius), in units of the image size; spread "pad" (also NULL and any
 * unknown name), "repeat", "reflect" or "mirror"; at least two stops. The
 * stored pixels are premultiplied by alpha. Key NULL: "gradient". */
TESK_API int tesk_image_gradient(uint32_t windowId, const char* key, const char* type,
                                 int width, int height, const TeskImageGradientStop* stops,
                                 size_t stopCount, const float* values, size_t valueCount,
                                 const char* spread, bool mipmaps, char* out, size_t outLength);
/* Bilinear, with half-pixel centres. Key NULL: the source key. */
TESK_API int tesk_image_resize(uint32_t windowId, const char* source, const char* key,
                               int width, int height, bool mipmaps, char* out,
                               size_t outLength);
/* Box blur of 2 * radius + 1 pixels, repeated passes times. Key NULL: the
 * source key. */
TESK_API int tesk_image_blur(uint32_t windowId, const char* source, const char* key, int radius,
                             int passes, bool mipmaps, char* out, size_t outLength);
/* The rectangle cut to the source; negative x and y count as 0. Key NULL:
 * the source key. */
TESK_API int tesk_image_crop(uint32_t windowId, const char* source, const char* key, int x,
                             int y, int width, int height, bool mipmaps, char* out,
                             size_t outLength);

/* algorithm "phash" (also NULL) or "dhash": 16 lower-case hexadecimal digits. */
TESK_API int tesk_image_perceptual_hash(uint32_t windowId, const char* key,
                                        const char* algorithm, char* out, size_t outLength);
/* format "png" (also NULL), "jpg" or "jpeg" (quality clamped to 1..100),
 * "bmp" or "tga". On success *outBytes is a buffer for tesk_image_free_buffer;
 * on failure it is NULL and *outLength 0. */
TESK_API int tesk_image_encode(uint32_t windowId, const char* key, const char* format,
                               int quality, uint8_t** outBytes, size_t* outLength);

/* Draws a UI element of the window (with its enabled children when
 * includeTree) off screen into a render target of the window under key,
 * used as given (NULL or "": "/ram/<window>:<element>"). The size is width x
 * height logical units when hasSize and both are at least 1, else the
 * element's bounds rounded up; scaling multiplies it by the window's buffer
 * scale for the target's pixels. The image shows canvas units from (0, 0);
 * an element off the origin is drawn shifted by its position. cacheCpu also
 * stores the pixels (premultiplied) under the key. The renderer is left as
 * it was. */
TESK_API int tesk_image_render(uint32_t windowId, int32_t elementId, const char* key,
                               bool includeTree, bool hasSize, int width, int height,
                               bool scaling, bool mipmaps, bool cacheCpu, char* out,
                               size_t outLength);
/* source "wayland" (also NULL): the output named display (NULL or "": the
 * window's current one) through the compositor, with the cursor painted when
 * asked; raw windows have none. "vulkan": the window's own next presented
 * frame, drawing the window's frames for up to 250 ms while it waits. The
 * picture is stored and uploaded under "/ram/screenshot/<id>" (id NULL:
 * "default"). */
TESK_API int tesk_screenshot_capture(uint32_t windowId, const char* id, const char* source,
                                     const char* display, bool cursor, bool mipmaps);
