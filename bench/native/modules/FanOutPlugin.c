/* A native module whose hooks only count their calls, loaded under ten names
 * by the fan-out benchmark. */
#include "native/vorel_plugin.h"

#include <quickjs.h>

static VorelPluginInstance instance;
static unsigned long calls;

static void count(void* user) {
    (void)user;
    ++calls;
}

static void countRenderBegin(void* user, const VorelPluginRenderBegin* frame) {
    (void)frame;
    count(user);
}

__attribute__((visibility("default"))) int32_t
vorel_plugin_integrate(JSContext* ctx, const char* specifier, const VorelPluginHostApi* host,
                       VorelPluginInstance** out) {
    (void)host;
    const VorelPluginInstance made = {
        2, JS_NewCModule(ctx, specifier, NULL), NULL, NULL, count, count, countRenderBegin,
        NULL, NULL, NULL};
    instance = made;
    *out = &instance;
    return 0;
}
