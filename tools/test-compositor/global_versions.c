/* wlroots creates its globals at the versions it implements; to offer one at
 * another version, this executable defines wl_global_create itself (calls
 * from wlroots resolve to it) and passes the call on with the version
 * changed. */
#include "global_versions.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-server-core.h>

#define TC_MAX_VERSIONED 8

static struct {
    char interface[64];
    int version;
} versions[TC_MAX_VERSIONED];
static int version_count;

bool tc_global_versions_set(const char *spec) {
    version_count = 0;
    for (const char *p = spec; *p;) {
        const char *end = strchr(p, ',');
        const size_t length = end ? (size_t)(end - p) : strlen(p);
        const char *equals = memchr(p, '=', length);
        if (version_count == TC_MAX_VERSIONED || !equals || equals == p ||
            (size_t)(equals - p) >= sizeof versions[0].interface)
            return false;
        char number[8] = {0};
        const size_t digits = length - (size_t)(equals + 1 - p);
        if (digits == 0 || digits >= sizeof number)
            return false;
        memcpy(number, equals + 1, digits);
        char *rest = NULL;
        const long version = strtol(number, &rest, 10);
        if (*rest != '\0' || version < 1 || version > 100)
            return false;
        memcpy(versions[version_count].interface, p, (size_t)(equals - p));
        versions[version_count].interface[equals - p] = '\0';
        versions[version_count].version = (int)version;
        ++version_count;
        p += length;
        if (*p == ',')
            ++p;
    }
    return true;
}

typedef struct wl_global *(*global_create_fn)(struct wl_display *, const struct wl_interface *,
                                              int, void *, wl_global_bind_func_t);

struct wl_global *wl_global_create(struct wl_display *display, const struct wl_interface *interface,
                                   int version, void *data, wl_global_bind_func_t bind) {
    static global_create_fn next;
    if (!next) {
        void *found = dlsym(RTLD_NEXT, "wl_global_create");
        memcpy(&next, &found, sizeof next);
    }
    if (!next)
        return NULL;
    /* The bound on the array as well keeps GCC -O3 from warning about an
     * over-read past its end. */
    for (int i = 0; i < version_count && i < TC_MAX_VERSIONED; ++i) {
        if (strcmp(versions[i].interface, interface->name) == 0)
            version = versions[i].version;
    }
    return next(display, interface, version, data, bind);
}
