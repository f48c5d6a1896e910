#pragma once

/* The binary interface between the executable and a native module: a module
 * "libvr-NAME.so", imported by scripts as "Module/NAME", exports
 * vorel_plugin_integrate (VorelPluginIntegrate). Every capability table
 * starts with its version and ctx, and its functions take that ctx first;
 * functions with an int32_t result return 1 for success and 0 for failure. */

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

typedef struct JSContext JSContext;
typedef struct JSModuleDef JSModuleDef;

#ifdef __cplusplus
extern "C" {
#endif

/* One engine update step. */
typedef struct VorelPluginUpdate {
    double time; /* engine seconds */
    double step; /* fixed update step in seconds */
} VorelPluginUpdate;

static_assert(sizeof(VorelPluginUpdate) == 16, "VorelPluginUpdate is 16 bytes");

/* A window the frame is about to prepare and possibly draw. */
typedef struct VorelPluginRenderBegin {
    uint32_t window;
    double time;          /* engine seconds */
    double interpolation; /* fraction of the update step elapsed */
} VorelPluginRenderBegin;

static_assert(sizeof(VorelPluginRenderBegin) == 24, "VorelPluginRenderBegin is 24 bytes");
static_assert(offsetof(VorelPluginRenderBegin, time) == 8 &&
                  offsetof(VorelPluginRenderBegin, interpolation) == 16,
              "VorelPluginRenderBegin field offsets");

/* What the host hands a module; valid until after the module's destroy hook. */
typedef struct VorelPluginHostApi {
    uint32_t version; /* 2 */
    void* ctx;
    /* The table published under the name when its version is at least
     * minVersion, else null (also once the scripts shut down). */
    const void* (*getCapability)(void* ctx, const char* name, uint32_t minVersion);
} VorelPluginHostApi;

static_assert(sizeof(VorelPluginHostApi) == 24, "VorelPluginHostApi is 24 bytes");
static_assert(offsetof(VorelPluginHostApi, ctx) == 8 &&
                  offsetof(VorelPluginHostApi, getCapability) == 16,
              "VorelPluginHostApi field offsets");

/* What a module hands back; owned by the module and valid until its destroy
 * hook has returned. Every hook is optional and gets `user` first. */
typedef struct VorelPluginInstance {
    uint32_t version; /* must be 2 */
    JSModuleDef* module;
    void* user;
    /* Script thread, once per engine update step. */
    void (*scriptUpdate)(void* user, const VorelPluginUpdate* update);
    /* Main thread, once per engine update step. */
    void (*engineSolve)(void* user);
    /* Main thread, once per rendered frame before any window. */
    void (*engineRender)(void* user);
    /* Main thread, for each window the frame considers. */
    void (*renderBegin)(void* user, const VorelPluginRenderBegin* frame);
    /* Script thread, once, when the scripts shut down. */
    void (*shutdownScript)(void* user);
    /* Main thread, once, after the module's engine hooks have stopped. */
    void (*shutdownEngine)(void* user);
    /* Main thread, once, last; the library is unloaded afterwards. */
    void (*destroy)(void* user);
} VorelPluginInstance;

static_assert(sizeof(VorelPluginInstance) == 80, "VorelPluginInstance is 80 bytes");
static_assert(offsetof(VorelPluginInstance, module) == 8 &&
                  offsetof(VorelPluginInstance, user) == 16 &&
                  offsetof(VorelPluginInstance, scriptUpdate) == 24 &&
                  offsetof(VorelPluginInstance, renderBegin) == 48 &&
                  offsetof(VorelPluginInstance, destroy) == 72,
              "VorelPluginInstance field offsets");

/* The entry point: 0 with *instance set on success. Script thread. */
typedef int32_t (*VorelPluginIntegrate)(JSContext* ctx, const char* specifier,
                                        const VorelPluginHostApi* host,
                                        VorelPluginInstance** instance);

/* "vorel.script", version 1. */
typedef struct VorelScriptCapability {
    uint32_t version;
    void* ctx;
    /* fn(user) on the script thread: at once when called there. */
    int32_t (*schedule)(void* ctx, void (*fn)(void* user), void* user);
} VorelScriptCapability;

static_assert(sizeof(VorelScriptCapability) == 24, "VorelScriptCapability is 24 bytes");

/* "vorel.assets", version 1. */
typedef struct VorelAssetsCapability {
    uint32_t version;
    void* ctx;
    int32_t (*resolve_to_tempfile)(void* ctx, const char* path, char* out, size_t capacity);
    int32_t (*read_all)(void* ctx, const char* path, const uint8_t** data, size_t* size);
    void (*free_buffer)(void* ctx, const uint8_t* data);
} VorelAssetsCapability;

static_assert(sizeof(VorelAssetsCapability) == 40, "VorelAssetsCapability is 40 bytes");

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

static_assert(sizeof(VorelRenderCapability) == 72, "VorelRenderCapability is 72 bytes");
static_assert(offsetof(VorelRenderCapability, submit) == 64, "VorelRenderCapability field offsets");

#ifdef __cplusplus
}
#endif
