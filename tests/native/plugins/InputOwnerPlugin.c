/* A native module that hears a window's presses through a window-level
 * handler set of its own, installed as plugins usually do: `listen(window)`
 * submits the installation from the script's call, `listenFromThread(window)`
 * submits it from a thread of the module's own. `sets()` counts the
 * installations that took, `releases()` the handler sets released, and
 * `heard()` lists the presses heard as "phase:targetId", comma-separated. */
#include "native/tesk_ui.h"
#include "native/vorel_plugin.h"

#include <pthread.h>
#include <quickjs.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>

/* Filled in by vorel_plugin_integrate; submitInstall tests it before use because the capability
   lookup may yield no table. */
static const VorelRenderCapability* render;
/* Carries the window id from the script's call to install, which reads it when it runs on the
   process thread; hence the atomic. */
static atomic_uint requestedWindow;
static atomic_int sets;
static atomic_int releases;

/* Guards heardText, which onPress appends to and heard() copies out. */
static pthread_mutex_t heardLock = PTHREAD_MUTEX_INITIALIZER;
static char heardText[512];

static void onPress(const VorelInputEvent* event, void* user) {
    (void)user;
    pthread_mutex_lock(&heardLock);
    const size_t used = strlen(heardText);
    /* The write is bounded by the space left, so a full buffer drops or cuts later presses instead
       of overrunning. The comma appears only when text is already there: "0:5" followed by phase 1
       on target 5 gives "0:5,1:5". */
    snprintf(heardText + used, sizeof heardText - used, "%s%s:%d", used ? "," : "", event->phase,
             (int)event->targetId);
    pthread_mutex_unlock(&heardLock);
}

static void onRelease(void* user) {
    (void)user;
    atomic_fetch_add(&releases, 1);
}

/* Process thread. */
static void install(void* user) {
    (void)user;
    /* Only slot 0 gets a callback; the other seven stay null. */
    const VorelInputCallback callbacks[8] = {onPress};
    void* const users[8] = {NULL};
    /* Counted in sets only when the call reports success. onRelease goes in with the set and
       counts its release separately. */
    if (vorel_input_set_handlers(atomic_load(&requestedWindow), callbacks, users, onRelease)) {
        atomic_fetch_add(&sets, 1);
    }
}

/* Serves as both the completion and the cancellation callback: install is submitted without
   per-call data, so there is nothing to free. */
static void settled(void* user) {
    (void)user;
}

static int submitInstall(void) {
    return render && render->submit(render->ctx, install, settled, settled, NULL);
}

/* Writes through a pointer to listenFromThread's stack variable, which stays valid because that
   function joins the thread before returning. */
static void* submitFromThread(void* result) {
    *(int*)result = submitInstall();
    return NULL;
}

/* Returns 0 and leaves the stored window untouched when the argument is missing or does not
   convert. */
static int requestWindow(JSContext* ctx, int argc, JSValueConst* argv) {
    uint32_t window = 0;
    if (argc < 1 || JS_ToUint32(ctx, &window, argv[0]) < 0) {
        return 0;
    }
    atomic_store(&requestedWindow, window);
    return 1;
}

static JSValue listen(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    return JS_NewBool(ctx, requestWindow(ctx, argc, argv) && submitInstall());
}

static JSValue listenFromThread(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    int submitted = 0;
    pthread_t thread;
    if (requestWindow(ctx, argc, argv) &&
        pthread_create(&thread, NULL, submitFromThread, &submitted) == 0) {
        /* The join must come before submitted is read: it makes the thread's write visible. If no
           thread was created, submitted keeps its 0 and the script gets false. */
        pthread_join(thread, NULL);
    }
    return JS_NewBool(ctx, submitted);
}

/* One function backs two exports, told apart by the magic number given at registration: 0 reads
   sets, 1 reads releases. */
static JSValue count(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, int magic) {
    (void)self;
    (void)argc;
    (void)argv;
    return JS_NewInt32(ctx, atomic_load(magic ? &releases : &sets));
}

static JSValue heard(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    (void)argc;
    (void)argv;
    pthread_mutex_lock(&heardLock);
    /* JS_NewString copies the text, so the lock can be dropped before returning. */
    const JSValue text = JS_NewString(ctx, heardText);
    pthread_mutex_unlock(&heardLock);
    return text;
}

/* QuickJS calls this when the module is instantiated; each name set here must already be declared
   by vorel_plugin_integrate. */
static int initModule(JSContext* ctx, JSModuleDef* module) {
    JS_SetModuleExport(ctx, module, "listen", JS_NewCFunction(ctx, listen, "listen", 1));
    JS_SetModuleExport(ctx, module, "listenFromThread",
                       JS_NewCFunction(ctx, listenFromThread, "listenFromThread", 1));
    JS_SetModuleExport(ctx, module, "sets",
                       JS_NewCFunctionMagic(ctx, count, "sets", 0, JS_CFUNC_generic_magic, 0));
    JS_SetModuleExport(ctx, module, "releases",
                       JS_NewCFunctionMagic(ctx, count, "releases", 0, JS_CFUNC_generic_magic, 1));
    JS_SetModuleExport(ctx, module, "heard", JS_NewCFunction(ctx, heard, "heard", 0));
    return 0;
}

/* Static, because the host receives its address through out and uses it after the entry point has
   returned. */
static VorelPluginInstance instance;

__attribute__((visibility("default"))) int32_t
vorel_plugin_integrate(JSContext* ctx, const char* specifier, const VorelPluginHostApi* host,
                       VorelPluginInstance** out) {
    render = host->getCapability(host->ctx, "vorel.render", 2);
    instance.version = 2;
    instance.module = JS_NewCModule(ctx, specifier, initModule);
    if (instance.module) {
        const char* names[] = {"listen", "listenFromThread", "sets", "releases", "heard"};
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
            JS_AddModuleExport(ctx, instance.module, names[i]);
        }
    }
    *out = &instance;
    return 0;
}
