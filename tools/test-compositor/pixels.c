/*
 * Renders an output's scene off screen, reads the pixels back into heap memory and can encode them
 * as a PNG file. tc_picture_read does the rendering and hands the caller a buffer that stays the
 * caller's until tc_picture_free; on failure it returns false and leaves the picture struct
 * untouched. The cursor is painted over the scene within the same render pass, either from the
 * client's cursor surface or as a built-in arrow.
 */
#include "pixels.h"

#include "output.h"

#include <drm_fourcc.h>
#include <png.h>
#include <stdlib.h>
#include <string.h>

static const float cursor_outline[4] = {0.0f, 0.0f, 0.0f, 1.0f};
static const float cursor_fill[4] = {1.0f, 1.0f, 1.0f, 1.0f};

/* Without a cursor image from a client: a plain arrow, black outline
 * around white, its tip at the pointer. */
static void draw_default_cursor(struct wlr_renderer *renderer, struct wlr_output *output, int x,
                                int y) {
    /* The added half rounds to the nearest pixel: scale 1 gives 16 rows, scale 1.5 gives 24. */
    const int size = (int)(16 * output->scale + 0.5f);
    for (int row = 0; row < size; ++row) {
        /* The left edge stays upright while the right one slopes: row 0 is 1 pixel wide, row 3 is
           3 and row 15 is 11. */
        const int width = row * 2 / 3 + 1;
        const struct wlr_box outline = {x, y + row, width, 1};
        wlr_render_rect(renderer, &outline, cursor_outline, output->transform_matrix);
        /* Rows of one or two pixels have no room for white between the borders, and the last row
           stays black to close the bottom edge. */
        if (width > 2 && row < size - 1) {
            const struct wlr_box fill = {x + 1, y + row, width - 2, 1};
            wlr_render_rect(renderer, &fill, cursor_fill, output->transform_matrix);
        }
    }
}

static void draw_cursor(struct tc_output *output) {
    struct tc_server *server = output->server;
    struct wlr_output *wlr_output = output->wlr_output;
    const struct wlr_box box = tc_output_box(output);
    const double scale = wlr_output->scale;
    struct wlr_surface *surface = server->cursor_surface;
    struct wlr_texture *texture = surface ? wlr_surface_get_texture(surface) : NULL;
    /* Turns layout coordinates into buffer pixels: a cursor at 110 on an output starting at 100,
       with hotspot 4 and scale 2, lands at 12. The hotspot belongs to the client's image, so it is
       left out for the arrow. */
    const int x = (int)((server->cursor_x - box.x - (texture ? server->cursor_hotspot_x : 0)) * scale);
    const int y = (int)((server->cursor_y - box.y - (texture ? server->cursor_hotspot_y : 0)) * scale);
    if (texture)
        wlr_render_texture(server->renderer, texture, wlr_output->transform_matrix, x, y, 1.0f);
    else
        draw_default_cursor(server->renderer, wlr_output, x, y);
}

bool tc_picture_read(struct tc_output *output, bool with_cursor, struct tc_picture *picture) {
    struct tc_server *server = output->server;
    struct wlr_output *wlr_output = output->wlr_output;
    const int width = wlr_output->width;
    const int height = wlr_output->height;
    uint32_t *pixels = malloc((size_t)width * (size_t)height * 4);
    if (!pixels || !wlr_output_attach_render(wlr_output, NULL)) {
        free(pixels);
        return false;
    }
    const struct wlr_box box = tc_output_box(output);
    wlr_renderer_begin(server->renderer, (uint32_t)width, (uint32_t)height);
    wlr_scene_render_output(server->scene, wlr_output, box.x, box.y, NULL);
    if (with_cursor)
        draw_cursor(output);
    uint32_t flags = 0;
    const bool read = wlr_renderer_read_pixels(server->renderer, DRM_FORMAT_XRGB8888, &flags,
                                               (uint32_t)width * 4, (uint32_t)width,
                                               (uint32_t)height, 0, 0, 0, 0, pixels);
    wlr_renderer_end(server->renderer);
    /* Comes before the result is checked, so a failed read gives up the attached buffer as well. */
    wlr_output_rollback(wlr_output);
    if (!read) {
        free(pixels);
        return false;
    }
    /* Some renderers return the bottom row first. Rows are swapped from the outside in: with
       height 5 these are 0 and 4, then 1 and 3, and row 2 stays. */
    if (flags & WLR_RENDERER_READ_PIXELS_Y_INVERT) {
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            for (int x = 0; x < width; ++x) {
                const uint32_t swap = pixels[top * width + x];
                pixels[top * width + x] = pixels[bottom * width + x];
                pixels[bottom * width + x] = swap;
            }
        }
    }
    picture->width = width;
    picture->height = height;
    picture->pixels = pixels;
    return true;
}

void tc_picture_free(struct tc_picture *picture) {
    free(picture->pixels);
    /* Clearing the pointer makes a repeated call harmless, as free accepts NULL. */
    picture->pixels = NULL;
}

bool tc_picture_write_png(const struct tc_picture *picture, const char *path) {
    const size_t count = (size_t)picture->width * (size_t)picture->height;
    unsigned char *rgb = malloc(count * 3);
    if (!rgb)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t pixel = picture->pixels[i];
        /* Shifting the word's value gives red, green, blue on any byte order: 0x00112233 becomes
           11, 22, 33, and the unused top byte is dropped. */
        rgb[i * 3] = (unsigned char)(pixel >> 16);
        rgb[i * 3 + 1] = (unsigned char)(pixel >> 8);
        rgb[i * 3 + 2] = (unsigned char)pixel;
    }
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)picture->width;
    image.height = (png_uint_32)picture->height;
    image.format = PNG_FORMAT_RGB;
    /* The row stride of 0 tells libpng that the rows are tightly packed. */
    const int written = png_image_write_to_file(&image, path, 0, rgb, 0, NULL);
    free(rgb);
    png_image_free(&image);
    return written != 0;
}
