#pragma once

/* Records that the host and native modules exchange. Every capability table
 * starts with its version and ctx, and its functions take that ctx first;
 * functions with an int32_t result return 1 for success and 0 for failure. */

#include <stddef.h>
#include <stdint.h>

/* One engine update step. */
typedef struct VorelPluginUpdate {
    double time; /* engine seconds */
    double step; /* fixed update step in seconds */
} VorelPluginUpdate;

/* A window the frame is about to prepare and possibly draw. */
typedef struct VorelPluginRenderBegin {
    uint32_t window;
    double time;          /* engine seconds */
    double interpolation; /* fraction of the update step elapsed */
} VorelPluginRenderBegin;

/* "vorel.assets", version 1. */
typedef struct VorelAssetsCapability {
    uint32_t version;
    void* ctx;
    int32_t (*resolve_to_tempfile)(void* ctx, const char* path, char* out, size_t capacity);
    int32_t (*read_all)(void* ctx, const char* path, const uint8_t** data, size_t* size);
    void (*free_buffer)(void* ctx, const uint8_t* data);
} VorelAssetsCapability;

/* "vorel.render", version 2. */
typedef struct VorelRenderCapability {
    uint32_t version;
    void* ctx;
    int32_t (*create_texture_rgba)(void* ctx, uint32_t window, const char* name, int32_t width,
                                   int32_t height, int32_t mipmaps, int32_t reserved);
    int32_t (*update_texture_rgba)(void* ctx, uint32_t window, const char* name,
                                   const uint8_t* pixels, int32_t stride, int32_t width,
                                   int32_t height, int32_t mipmaps, int32_t reserved);
    int32_t (*destroy_texture)(void* ctx, uint32_t window, const char* name);
    int32_t (*request_window_render)(void* ctx, uint32_t window);
    int32_t (*reserved1)(void* ctx, uint32_t, uint32_t, const char*, const char*, int32_t);
    int32_t (*reserved2)(void* ctx, uint32_t, int32_t, const char*, const char*, int32_t);
    /* run(user) on the process thread, then complete(user), or cancel(user)
     * when run failed or was dropped, on the script thread. */
    int32_t (*submit)(void* ctx, void (*run)(void*), void (*complete)(void*), void (*cancel)(void*),
                      void* user);
} VorelRenderCapability;
