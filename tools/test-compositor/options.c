/*
 * Turns the command line into a tc_options: defaults first, then each argument in turn, with "--"
 * handing the rest over as the command to run. Flags are handled in tc_options_parse itself, and
 * options with a value go through parse_value, which checks syntax and range together. The strings
 * are not copied, so argv must outlive the options. Parsing stops at the first bad argument, and
 * the options may by then be partly filled in.
 */
#include "options.h"

#include "global_versions.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char usage[] =
    "usage: tesk-test-compositor [--size WxH] [--scale S] [--refresh MHZ]\n"
    "           [--background RRGGBB] [--control PATH] [--without GLOBAL[,GLOBAL...]]\n"
    "           [--global-version INTERFACE=N[,INTERFACE=N...]]\n"
    "           [--exit-with-stdin] [--screencopy-dmabuf-only]\n"
    "           [--screencopy-redescribed] [--screencopy-picture] [-- COMMAND...]\n";

static bool parse_background(const char *text, float colour[4]) {
    unsigned value = 0;
    int consumed = 0;
    /* The %n count catches text that stops being hexadecimal early: "12345g" has six characters
       but only five are consumed. */
    if (strlen(text) != 6 || sscanf(text, "%6x%n", &value, &consumed) != 1 || consumed != 6)
        return false;
    /* For "203040" the bytes are 32, 48 and 64, giving about 0.125, 0.188 and 0.251. */
    colour[0] = (float)((value >> 16) & 0xff) / 255.0f;
    colour[1] = (float)((value >> 8) & 0xff) / 255.0f;
    colour[2] = (float)(value & 0xff) / 255.0f;
    colour[3] = 1.0f;
    return true;
}

static bool parse_value(const char *name, const char *value, struct tc_options *options) {
    int consumed = 0;
    /* %n is not counted in sscanf's result, hence 2 for two numbers. It marks where parsing
       stopped, so "1280x720" ends on the terminator while "1280x720p" leaves a 'p' and is refused. */
    if (strcmp(name, "--size") == 0)
        return sscanf(value, "%dx%d%n", &options->width, &options->height, &consumed) == 2 &&
               value[consumed] == '\0' && options->width > 0 && options->height > 0 &&
               options->width <= 16384 && options->height <= 16384;
    /* A NaN is refused as well, since it fails the range comparison. */
    if (strcmp(name, "--scale") == 0)
        return sscanf(value, "%f%n", &options->scale, &consumed) == 1 && value[consumed] == '\0' &&
               options->scale >= 0.25f && options->scale <= 8.0f;
    /* In mHz, as wlr_output_set_custom_mode takes it: the range is 1 Hz to 1000 Hz. */
    if (strcmp(name, "--refresh") == 0)
        return sscanf(value, "%d%n", &options->refresh_mhz, &consumed) == 1 &&
               value[consumed] == '\0' && options->refresh_mhz >= 1000 &&
               options->refresh_mhz <= 1000000;
    if (strcmp(name, "--background") == 0)
        return parse_background(value, options->background);
    if (strcmp(name, "--control") == 0) {
        options->control_path = value;
        return true;
    }
    /* Takes effect for the globals created from now on, i.e. all of them. */
    if (strcmp(name, "--global-version") == 0)
        return tc_global_versions_set(value);
    if (strcmp(name, "--without") == 0) {
        options->without = value;
        return true;
    }
    return false;
}

bool tc_options_parse(int argc, char **argv, struct tc_options *options) {
    *options = (struct tc_options){.width = 1280, .height = 720, .scale = 1.0f,
                                   .refresh_mhz = 60000};
    parse_background("203040", options->background);
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (strcmp(arg, "--") == 0) {
            /* argv ends with a NULL pointer, so its tail can go to execvp unchanged. A "--" with
               nothing after it leaves command NULL, as if none was given. */
            if (i + 1 < argc)
                options->command = argv + i + 1;
            return true;
        }
        if (strcmp(arg, "--exit-with-stdin") == 0) {
            options->exit_with_stdin = true;
            continue;
        }
        if (strcmp(arg, "--screencopy-dmabuf-only") == 0) {
            options->screencopy_dmabuf_only = true;
            continue;
        }
        if (strcmp(arg, "--screencopy-redescribed") == 0) {
            options->screencopy_redescribed = true;
            continue;
        }
        if (strcmp(arg, "--screencopy-picture") == 0) {
            options->screencopy_picture = true;
            continue;
        }
        /* Unknown options end up here too, as does an option whose value is missing at the end of
           the line. */
        if (i + 1 >= argc || !parse_value(arg, argv[i + 1], options)) {
            fprintf(stderr, "tesk-test-compositor: bad option %s\n%s", arg, usage);
            return false;
        }
        /* Steps over the value, which is taken as it stands even if it looks like an option. */
        ++i;
    }
    return true;
}
