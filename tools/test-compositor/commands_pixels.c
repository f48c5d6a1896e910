/* pixel X Y; region X Y W H; png PATH -- each with [output NAME] [cursor] */
#include "commands.h"

#include "pixels.h"

#include <string.h>

/* Reads the trailing "output NAME" and "cursor" words from index on, then
 * the picture. */
static bool read_picture(struct tc_request *request, int index, struct tc_picture *picture) {
    const char *output_name = NULL;
    bool with_cursor = false;
    for (int i = index; i < request->words.count; ++i) {
        const char *word = tc_arg(request, i);
        if (strcmp(word, "cursor") == 0) {
            with_cursor = true;
        } else if (strcmp(word, "output") == 0 && tc_arg(request, i + 1)) {
            /* The increment skips the name, so an output called "cursor" is not mistaken for the
               option. An "output" with no word after it falls through to the error below. */
            output_name = tc_arg(request, ++i);
        } else {
            tc_fail(request, "unknown word %s (output NAME, cursor)", word);
            return false;
        }
    }
    struct tc_output *output = tc_require_output(request, output_name);
    if (!output)
        return false;
    if (!tc_picture_read(output, with_cursor, picture)) {
        tc_fail(request, "could not render the output");
        return false;
    }
    return true;
}

/* Even indexes are measured against the width and odd ones against the height. On a picture 1280
   wide, X may be 0 to 1279 and W 1 to 1280. */
static bool read_box(struct tc_request *request, const struct tc_picture *picture, long box[4]) {
    for (int i = 0; i < 4; ++i) {
        const long limit = i % 2 == 0 ? picture->width : picture->height;
        if (!tc_arg_int(request, i + 1, i < 2 ? 0 : 1, i < 2 ? limit - 1 : limit, &box[i]))
            return false;
    }
    /* Values that pass one by one can still overrun together: X 1000 and W 400 end at 1400 on a
       picture 1280 wide. */
    if (box[0] + box[2] > picture->width || box[1] + box[3] > picture->height) {
        tc_fail(request, "the region leaves the output (%dx%d)", picture->width, picture->height);
        return false;
    }
    return true;
}

static void put_hex(struct tc_request *request, const struct tc_picture *picture, const long box[4]) {
    fputc(' ', request->fields);
    for (long y = box[1]; y < box[1] + box[3]; ++y) {
        /* Pixels follow row by row, six digits each with no separator, so a 2x1 region gives 12
           digits. The mask drops the top byte, which would otherwise widen a pixel to eight
           digits. */
        for (long x = box[0]; x < box[0] + box[2]; ++x)
            fprintf(request->fields, "%06x", picture->pixels[y * picture->width + x] & 0xffffff);
    }
}

static void read_region(struct tc_request *request, int first_option, bool single) {
    struct tc_picture picture = {0};
    if (!read_picture(request, first_option, &picture))
        return;
    /* A single pixel is a 1x1 region: the last two values stay 1 and just the corner is read. */
    long box[4] = {0, 0, 1, 1};
    const bool valid =
        single ? tc_arg_int(request, 1, 0, picture.width - 1, &box[0]) &&
                     tc_arg_int(request, 2, 0, picture.height - 1, &box[1])
               : read_box(request, &picture, box);
    if (valid)
        put_hex(request, &picture, box);
    /* Reached for a bad region too, since the picture was already read before its bounds could be
       checked. */
    tc_picture_free(&picture);
}

void tc_cmd_pixel(struct tc_request *request) {
    /* Six words are the command, X, Y, "output", its name and "cursor". */
    if (tc_arg_count(request, 3, 6))
        read_region(request, 3, true);
}

void tc_cmd_region(struct tc_request *request) {
    if (tc_arg_count(request, 5, 8))
        read_region(request, 5, false);
}

void tc_cmd_png(struct tc_request *request) {
    struct tc_picture picture = {0};
    /* The count check comes first so that a path is present before the output is rendered. */
    if (!tc_arg_count(request, 2, 5) || !read_picture(request, 2, &picture))
        return;
    if (!tc_picture_write_png(&picture, tc_arg(request, 1)))
        tc_fail(request, "could not write %s", tc_arg(request, 1));
    tc_picture_free(&picture);
}
