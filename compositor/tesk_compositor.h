#pragma once

/* Window compositor C API: window creation and the records it shares with
 * native modules and the compositor script module. Main thread only. */

#include "app/TeskExport.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* Post-processing configuration applied when a window is created. */
typedef struct TeskPostFxConfig TeskPostFxConfig;

enum {
    TESK_WINDOW_ROLE_BAR = 0,
    TESK_WINDOW_ROLE_OVERLAY = 1,
    TESK_WINDOW_ROLE_BACKGROUND = 2,
    TESK_WINDOW_ROLE_WINDOW = 3,
    TESK_WINDOW_ROLE_LOCK = 4,
    TESK_WINDOW_ROLE_RAW = 5
};

/* Edge 0 top, 1 bottom, 2 left, 3 right (others: top). The exclusive zone
 * is reservedSize when reserveEnabled is set, else -1. */
typedef struct TeskBarOptions {
    int32_t edge;
    int32_t thickness;
    bool reserveEnabled;
    int32_t reservedSize;
} TeskBarOptions;

/* anchor: a floating anchor name; NULL keeps "top-left". */
typedef struct TeskOverlayOptions {
    const char* anchor;
    int32_t width;
    int32_t height;
    bool hasOffset;
    int32_t offsetX;
    int32_t offsetY;
} TeskOverlayOptions;

typedef struct TeskToplevelOptions {
    bool hasSize;
    int32_t width;
    int32_t height;
    const char* appId;
    bool hasState;
    bool hasMaximized;
    bool maximized;
    bool hasFullscreen;
    bool fullscreen;
    bool hasMinimized;
    bool minimized;
} TeskToplevelOptions;

/* A window request. Texts are NUL-terminated UTF-8 or NULL; a "has" flag
 * says whether the value beside it was given. */
typedef struct TeskWindowCreateOptions {
    int32_t role;
    const char* title;
    const char* key;
    const char* display;
    const char* layerNamespace;
    int32_t msaaSamples;
    bool transparent;
    bool acceptPointerEvents;
    bool hasAcceptPointerEvents;
    int32_t keyboardInteractivity; /* 0 none, 1 exclusive, 2 on demand */
    bool hasKeyboardInteractivity;
    bool hasExclusiveZone;
    int32_t exclusiveZone;
    bool hasPosition;
    int32_t positionX;
    int32_t positionY;
    union {
        TeskBarOptions bar;
        TeskOverlayOptions overlay;
        TeskToplevelOptions window;
    } roleOptions;
    const TeskPostFxConfig* postFx;
} TeskWindowCreateOptions;

/* Creates a window on the preferred GPU; its id, or 0 on any failure. */
TESK_API uint32_t tesk_create_window(const TeskWindowCreateOptions* options);

/* What tesk_get_window_info reports; texts NUL-terminated, cut to their field. */
typedef struct TeskWindowInfo {
    uint8_t exists;
    uint32_t id;
    int32_t width;
    int32_t height;
    int32_t bufferScale;
    float fractionalScale;
    int32_t x;
    int32_t y;
    int32_t outputLogicalX;
    int32_t outputLogicalY;
    int32_t exclusiveTop;
    int32_t exclusiveRight;
    int32_t exclusiveBottom;
    int32_t exclusiveLeft;
    int32_t onscreenX;
    int32_t onscreenY;
    char role[16];
    char edge[16];
    char anchor[32];
} TeskWindowInfo;

/* One output as tesk_list_displays reports it; refresh_rate in millihertz. */
typedef struct TeskDisplayInfo {
    char display[128];
    char name[128];
    char make[128];
    char model[128];
    int32_t physical_width_mm;
    int32_t physical_height_mm;
    int32_t subpixel_layout;
    int32_t transform;
    int32_t width;
    int32_t height;
    int32_t refresh_rate;
    int32_t mode_flags;
    int32_t scale_factor;
    int32_t logical_x;
    int32_t logical_y;
    int32_t logical_width;
    int32_t logical_height;
} TeskDisplayInfo;

/* Every function below returns false (or -1 for counts) without the
 * compositor service and for unknown windows. */
TESK_API bool tesk_window_exists(uint32_t window);
/* During an event pump the destruction happens when the pump returns. */
TESK_API bool tesk_destroy_window(uint32_t window);
/* The number of live windows; the first min(count, capacity) ids go to ids. */
TESK_API int32_t tesk_list_windows(uint32_t* ids, int32_t capacity);
/* Destroys every window and closes the Wayland session. */
TESK_API bool tesk_cleanup_compositor(void);

/* Requests to an xdg toplevel (role window): false for every other window. */
TESK_API bool tesk_set_window_title(uint32_t window, const char* title);
TESK_API bool tesk_set_window_app_id(uint32_t window, const char* appId);
TESK_API bool tesk_set_window_maximized(uint32_t window, bool maximized);
TESK_API bool tesk_set_window_fullscreen(uint32_t window, bool fullscreen);
TESK_API bool tesk_minimize_window(uint32_t window);
/* Need a seat and the serial of a recent input event. */
TESK_API bool tesk_start_window_move(uint32_t window);
TESK_API bool tesk_start_window_resize(uint32_t window, uint32_t edges);

TESK_API bool tesk_set_window_rendering_enabled(uint32_t window, bool enabled);
TESK_API bool tesk_set_window_clear_color(uint32_t window, float r, float g, float b, float a);
/* False for raw windows; layer surfaces take the size with the next configure. */
TESK_API bool tesk_resize_window(uint32_t window, int32_t width, int32_t height);
/* Mode 0 none, 1 exclusive, 2 on demand. */
TESK_API bool tesk_set_keyboard_interactivity(uint32_t window, uint32_t mode);
TESK_API bool tesk_set_pointer_events(uint32_t window, bool enabled);
/* Keyboard on demand and pointer input on; respectively both off. */
TESK_API bool tesk_elevate_window(uint32_t window);
TESK_API bool tesk_lower_window(uint32_t window);

/* The window's scale report, cut to capacity - 1 bytes and NUL-terminated. */
TESK_API bool tesk_get_scale_status(uint32_t window, char* buffer, size_t capacity);
/* Zero-fills the record, then fills it for a live window. */
TESK_API bool tesk_get_window_info(uint32_t window, TeskWindowInfo* out);
/* Mode 0 fixed, 1 expand, 2 match width, 3 match height; writes the canvas
 * size and UI scale through the pointers that are not NULL. */
TESK_API bool tesk_set_ui_scaling(uint32_t window, int32_t mode, float referenceWidth,
                                  float referenceHeight, float* outWidth, float* outHeight,
                                  float* outScale);

/* The Wayland outputs; -1 when no Wayland connection could be made. Works
 * without windows and without the compositor service. */
TESK_API int32_t tesk_list_displays(TeskDisplayInfo* out, int32_t capacity);

/* The Wayland outputs (backend 0, as tesk_list_displays) or the raw
 * displays (backend 1, without compositor or on a discovery error -1);
 * -1 for another backend. */
TESK_API int32_t tesk_list_displays_for_backend(int32_t backend, TeskDisplayInfo* out,
                                                int32_t capacity);

/* An input device of the raw session; texts NUL-terminated, cut to their
 * field. */
typedef struct TeskInputDeviceInfo {
    char deviceId[512];
    char name[256];
    /* The display the device is bound to; empty when none. */
    char display[128];
    /* 1 keyboard, 2 pointer, 4 touch. */
    uint32_t capabilities;
} TeskInputDeviceInfo;

/* Raw windows only: keyboard focus for the window's output, and its origin
 * in the raw output layout; false when the raw session refuses. */
TESK_API bool tesk_focus_window(uint32_t window);
TESK_API bool tesk_set_output_position(uint32_t window, int32_t x, int32_t y);
/* The raw session's input devices; -1 when no raw session lives. */
TESK_API int32_t tesk_list_input_devices(TeskInputDeviceInfo* out, int32_t capacity);
/* Binds a pointer or touch device to a raw display (NULL or empty: unbinds
 * it); false without a raw session, for a NULL or unknown device and for an
 * unknown display. */
TESK_API bool tesk_set_input_device_output(const char* deviceId, const char* output);

/* Window and keyboard events, called on the main thread with opaque first.
 * A NULL member is skipped. */
typedef struct TeskCompositorCallbacks {
    void* opaque;
    void (*windowClosed)(void* opaque, uint32_t window);
    void (*keyDown)(void* opaque, uint32_t window, uint32_t key, uint32_t timeMs);
    void (*keyUp)(void* opaque, uint32_t window, uint32_t key, uint32_t timeMs);
    void (*keyRepeat)(void* opaque, uint32_t window, uint32_t key, uint32_t timeMs);
    void (*textInput)(void* opaque, uint32_t window, const char* utf8);
    void (*textRepeat)(void* opaque, uint32_t window, const char* utf8);
    void (*keyModifiers)(void* opaque, uint32_t window, uint32_t depressed, uint32_t latched,
                         uint32_t locked, uint32_t group);
} TeskCompositorCallbacks;

/* Events of raw outputs, called on the main thread. */
typedef struct TeskRawCallbacks {
    void* opaque;
    void (*windowFocusChanged)(void* opaque, uint32_t window, bool focused);
    void (*windowOutputStateChanged)(void* opaque, uint32_t window, bool active);
    void (*displaysChanged)(void* opaque);
} TeskRawCallbacks;

/* An edit an input method completed; valid during the callback only. */
typedef struct TeskTextInputEdit {
    const char* text;
    const char* preedit;
    int32_t cursorBegin;
    int32_t cursorEnd;
    uint32_t beforeLength;
    uint32_t afterLength;
    uint32_t inputId;
} TeskTextInputEdit;

/* A drag event of a window; valid during the callback only. */
typedef struct TeskDragEvent {
    const char* phase;
    uint32_t windowId;
    int32_t elementId;
    float x;
    float y;
    float localX;
    float localY;
    const char* mimeType;
    const uint8_t* data;
    size_t dataSize;
    uint32_t action;
} TeskDragEvent;

typedef void (*TeskTextInputCallback)(void* opaque, uint32_t window, const TeskTextInputEdit* edit);
typedef void (*TeskDragCallback)(void* opaque, const TeskDragEvent* event);

/* The tables may be set from any thread; the main thread calls the whole
 * table last set. NULL clears the compositor, raw, text-input and drag
 * callbacks. */
TESK_API void tesk_set_compositor_callbacks(const TeskCompositorCallbacks* callbacks);
/* NULL clears them. */
TESK_API void tesk_set_raw_callbacks(const TeskRawCallbacks* callbacks);
/* A NULL function clears the registration. */
TESK_API void tesk_set_text_input_callback(TeskTextInputCallback callback, void* opaque);
TESK_API void tesk_set_drag_callback(TeskDragCallback callback, void* opaque);

/* Shows a cursor over a Wayland window: "default"/"arrow", "ibeam"/"text",
 * "hand"/"pointer", "crosshair", "ew-resize", "ns-resize", "nwse-resize",
 * "nesw-resize", "wait"/"progress" (exact case), else a theme cursor name.
 * False for an empty name; raw windows take the names their output knows. */
TESK_API bool tesk_set_cursor(uint32_t window, const char* name);

/* The session's clipboard, through any window's Wayland client. NULL sets
 * the empty text. */
TESK_API bool tesk_set_clipboard_text(const char* text);
/* Copies at most capacity - 1 bytes of the clipboard text and a NUL; the
 * number of bytes copied, or -1 (the buffer then holds ""). */
TESK_API int32_t tesk_get_clipboard_text(char* buffer, size_t capacity);

/* One payload of a drag: size bytes at data under a MIME type. */
typedef struct TeskDragItem {
    const char* mimeType;
    const uint8_t* data;
    size_t size;
} TeskDragItem;

/* What a drop target takes: 1 to 128 MIME types (each 1 to 255 bytes),
 * best first, and the actions copy 1, move 2 or both. */
typedef struct TeskDropTargetOptions {
    const char* const* mimeTypes;
    size_t mimeTypeCount;
    uint32_t actions;
} TeskDropTargetOptions;

/* Starts a drag from the press held on the window; the items are copied.
 * At most 16 MiB an item and 64 MiB in all, MIME types distinct. */
TESK_API bool tesk_start_drag(uint32_t window, const TeskDragItem* items, size_t count,
                              uint32_t actions);
/* Ends the window's own drag; false when it has none. */
TESK_API bool tesk_cancel_drag(uint32_t window);
/* Registers what drops on an element (-1: the window) take; NULL removes
 * the registration. */
TESK_API bool tesk_set_drop_target(uint32_t window, int32_t element,
                                   const TeskDropTargetOptions* options);

typedef struct TeskTextInputRectangle {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} TeskTextInputRectangle;

/* The text field of a window that wants an input method. The cursor
 * rectangle is in surface pixels; with useCursorElement it is taken from
 * that element of the window's UI when it exists. */
typedef struct TeskTextInputState {
    bool enabled;
    bool newFocus;
    int32_t inputId;
    uint32_t contentHint;
    uint32_t contentPurpose;
    const char* surroundingText; /* NULL: none */
    int32_t cursor;
    int32_t anchor;
    bool hasCursorRectangle;
    TeskTextInputRectangle cursorRectangle;
    bool useCursorElement;
    int32_t cursorElement;
    int32_t changeCause; /* 0 input method, 1 other */
} TeskTextInputState;

/* Hands the state to the window's backend; false when it is refused. */
TESK_API bool tesk_set_text_input(uint32_t window, const TeskTextInputState* state);

/* Post-processing of a window: full-screen shader passes with named
 * parameters. Pointers are borrowed for the call only. */

/* type: 0 float, 1 int, 2 bool, 3 vec2, 4 vec3, 5 vec4; any other value is
 * the float 0. A NULL name makes the entry invalid. */
typedef struct TeskPostFxParam {
    int32_t type;
    const char* name;
    union {
        float asFloat;
        int32_t asInt;
        bool asBool;
        float asVec[4];
    } value;
} TeskPostFxParam;

/* mode 0: the pass sees the scene before the UI; any other: the frame with
 * the UI. NULL texts are empty; a count of 0 or less means none. */
typedef struct TeskPostFxPass {
    const char* id;
    bool enabled;
    const char* vert;
    const char* frag;
    int32_t mode;
    const TeskPostFxParam* params;
    int32_t paramCount;
} TeskPostFxPass;

/* The passes in running order. */
struct TeskPostFxConfig {
    bool enabled;
    const TeskPostFxPass* passes;
    int32_t passCount;
};

/* Each returns false (0) without the compositor service, for an unknown
 * window or one without renderer, and for the NULL arguments noted. A pass
 * id that names no pass is not an error. */
/* Replaces the whole configuration; false for a NULL config. */
TESK_API bool tesk_set_window_postfx(uint32_t window, const TeskPostFxConfig* config);
TESK_API int tesk_set_window_postfx_enabled(uint32_t window, int enabled);
/* The first pass with the id; 0 for a NULL passId. */
TESK_API int tesk_set_window_postfx_pass_enabled(uint32_t window, const char* passId, int enabled);
/* False for a NULL passId or param, or a param without name. */
TESK_API bool tesk_set_window_postfx_param(uint32_t window, const char* passId,
                                           const TeskPostFxParam* param);
/* Entries without name are skipped, a later one of a name wins; false for a
 * NULL passId or params (also with count 0). */
TESK_API bool tesk_patch_window_postfx_params(uint32_t window, const char* passId,
                                              const TeskPostFxParam* params, int32_t count);
