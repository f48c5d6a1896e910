#pragma once

/* UI C API: the element tree of a window, its layout, appearance, text,
 * animation, scrolling and input. Process thread only: called on another
 * thread a function logs "Presentation API called outside the process
 * thread" and fails. Functions take the window id first and an element id
 * second; they return 1 on success and 0 on failure (an unknown window or
 * element among them) unless stated otherwise. Flags are int (non-zero is
 * true); an enumeration code out of its range is stored as the property's
 * default. Points with a NaN coordinate are taken as (0, 0). */

#include "app/TeskExport.h"

#include <assert.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

typedef struct TeskUiPoint {
    float x;
    float y;
} TeskUiPoint;

static_assert(sizeof(TeskUiPoint) == 8, "TeskUiPoint is 8 bytes");
static_assert(offsetof(TeskUiPoint, x) == 0 && offsetof(TeskUiPoint, y) == 4,
              "TeskUiPoint field offsets");

/* Setters read min and max only (in any order); queries fill all four. */
typedef struct TeskUiAabb {
    TeskUiPoint min;
    TeskUiPoint max;
    TeskUiPoint centre;
    TeskUiPoint size;
} TeskUiAabb;

static_assert(sizeof(TeskUiAabb) == 32, "TeskUiAabb is 32 bytes");
static_assert(offsetof(TeskUiAabb, min) == 0 && offsetof(TeskUiAabb, max) == 8 &&
                  offsetof(TeskUiAabb, centre) == 16 && offsetof(TeskUiAabb, size) == 24,
              "TeskUiAabb field offsets");

/* A colour is r, g, b, a (x, y, z, w), 0 to 1 per channel. */
typedef struct TeskUiVec4 {
    float x;
    float y;
    float z;
    float w;
} TeskUiVec4;

static_assert(sizeof(TeskUiVec4) == 16, "TeskUiVec4 is 16 bytes");
static_assert(offsetof(TeskUiVec4, x) == 0 && offsetof(TeskUiVec4, y) == 4 &&
                  offsetof(TeskUiVec4, z) == 8 && offsetof(TeskUiVec4, w) == 12,
              "TeskUiVec4 field offsets");

/* One frame of a sprite or panel. A sprite frame of size <= 0 on an axis takes
 * the texture rectangle's size; an empty texture rectangle then becomes (0, 0)
 * to the size. The texture rectangle's centre and size are ignored. */
typedef struct TeskUiSpriteFrame {
    TeskUiPoint size;
    TeskUiPoint origin;
    TeskUiAabb textureRect;
    int32_t hasColour;
    /* White when hasColour is 0. */
    TeskUiVec4 colour;
} TeskUiSpriteFrame;

static_assert(sizeof(TeskUiSpriteFrame) == 68, "TeskUiSpriteFrame is 68 bytes");
static_assert(offsetof(TeskUiSpriteFrame, size) == 0 && offsetof(TeskUiSpriteFrame, origin) == 8 &&
                  offsetof(TeskUiSpriteFrame, textureRect) == 16 &&
                  offsetof(TeskUiSpriteFrame, hasColour) == 48 &&
                  offsetof(TeskUiSpriteFrame, colour) == 52,
              "TeskUiSpriteFrame field offsets");

typedef struct TeskUiPolylinePoint {
    TeskUiPoint position;
    /* 1: world space; anything else: the polyline's local space. */
    int32_t space;
    int32_t hasWidth;
    float width;
    int32_t hasColour;
    TeskUiVec4 colour;
} TeskUiPolylinePoint;

static_assert(sizeof(TeskUiPolylinePoint) == 40, "TeskUiPolylinePoint is 40 bytes");
static_assert(offsetof(TeskUiPolylinePoint, position) == 0 &&
                  offsetof(TeskUiPolylinePoint, space) == 8 &&
                  offsetof(TeskUiPolylinePoint, hasWidth) == 12 &&
                  offsetof(TeskUiPolylinePoint, width) == 16 &&
                  offsetof(TeskUiPolylinePoint, hasColour) == 20 &&
                  offsetof(TeskUiPolylinePoint, colour) == 24,
              "TeskUiPolylinePoint field offsets");

/* A texture rectangle of a particle: four floats, in order. */
typedef struct TeskUiParticleFrame {
    float x;
    float y;
    float z;
    float w;
} TeskUiParticleFrame;

static_assert(sizeof(TeskUiParticleFrame) == 16, "TeskUiParticleFrame is 16 bytes");
static_assert(offsetof(TeskUiParticleFrame, x) == 0 && offsetof(TeskUiParticleFrame, w) == 12,
              "TeskUiParticleFrame field offsets");

/* The renderer's vertex layout; mesh indices are uint16_t. */
typedef struct TeskUiMeshVertex {
    float x, y, z;
    float r, g, b, a;
    float u, v;
} TeskUiMeshVertex;

static_assert(sizeof(TeskUiMeshVertex) == 36, "TeskUiMeshVertex is 36 bytes");
static_assert(offsetof(TeskUiMeshVertex, x) == 0 && offsetof(TeskUiMeshVertex, r) == 12 &&
                  offsetof(TeskUiMeshVertex, a) == 24 && offsetof(TeskUiMeshVertex, u) == 28 &&
                  offsetof(TeskUiMeshVertex, v) == 32,
              "TeskUiMeshVertex field offsets");

typedef struct TeskUiTextMetrics {
    /* The text's local bounds after layout. */
    TeskUiPoint size;
    /* The font's line spacing at the text's size times its line spacing factor. */
    float lineAdvance;
    uint32_t lineCount;
} TeskUiTextMetrics;

static_assert(sizeof(TeskUiTextMetrics) == 16, "TeskUiTextMetrics is 16 bytes");
static_assert(offsetof(TeskUiTextMetrics, size) == 0 &&
                  offsetof(TeskUiTextMetrics, lineAdvance) == 8 &&
                  offsetof(TeskUiTextMetrics, lineCount) == 12,
              "TeskUiTextMetrics field offsets");

/* Characters start to end (exclusive) of a text drawn in the colour. */
typedef struct TeskUiTextColourArea {
    uint32_t id;
    size_t start;
    size_t end;
    TeskUiVec4 colour;
} TeskUiTextColourArea;

static_assert(sizeof(TeskUiTextColourArea) == 40, "TeskUiTextColourArea is 40 bytes");
static_assert(offsetof(TeskUiTextColourArea, id) == 0 &&
                  offsetof(TeskUiTextColourArea, start) == 8 &&
                  offsetof(TeskUiTextColourArea, end) == 16 &&
                  offsetof(TeskUiTextColourArea, colour) == 24,
              "TeskUiTextColourArea field offsets");

/* One key of an animation. Times are seconds from the animation's start; a
 * key whose time is no finite number is dropped. Fields whose has-flag is 0
 * leave the key without that property. */
typedef struct TeskUiAnimationFrame {
    double time;
    /* 0 linear, 1 inQuad, 2 outQuad, 3 inOutQuad, 4 inCubic, 5 outCubic,
     * 6 inOutCubic, 7 inQuart, 8 outQuart, 9 inOutQuart, 10 inQuint,
     * 11 outQuint, 12 inOutQuint; anything else linear. */
    int32_t ease;
    int32_t hasScale;
    TeskUiPoint scale;
    int32_t hasPosition;
    TeskUiPoint position;
    int32_t hasOrigin;
    TeskUiPoint origin;
    int32_t hasRotation;
    /* Degrees. */
    float rotation;
    int32_t hasColour;
    TeskUiVec4 colour;
    int32_t hasOpacity;
    float opacity;
    int32_t hasCircleStart;
    float circleStart;
    int32_t hasShaderParams;
    TeskUiVec4 shaderParam0;
    TeskUiVec4 shaderParam1;
    /* Non-zero in any key makes the animation loop. */
    int32_t looping;
    int32_t hasNoise;
    /* 0 value, 1 valueFractal, 2 perlin, 3 perlinFractal, 4 simplex,
     * 5 simplexFractal, 6 cellular, 7 whiteNoise, 8 cubic, 9 cubicFractal;
     * anything else perlin. */
    uint32_t noiseType;
    int32_t noiseSeed;
    TeskUiPoint noiseTimeScale;
    float noiseOctaves;
    float noiseFrequency;
    TeskUiPoint noisePosition;
    TeskUiPoint noiseScale;
    float noiseRotation;
} TeskUiAnimationFrame;

static_assert(sizeof(TeskUiAnimationFrame) == 184, "TeskUiAnimationFrame is 184 bytes");
static_assert(offsetof(TeskUiAnimationFrame, ease) == 8 &&
                  offsetof(TeskUiAnimationFrame, scale) == 16 &&
                  offsetof(TeskUiAnimationFrame, position) == 28 &&
                  offsetof(TeskUiAnimationFrame, origin) == 40 &&
                  offsetof(TeskUiAnimationFrame, rotation) == 52 &&
                  offsetof(TeskUiAnimationFrame, colour) == 60 &&
                  offsetof(TeskUiAnimationFrame, opacity) == 80 &&
                  offsetof(TeskUiAnimationFrame, circleStart) == 88 &&
                  offsetof(TeskUiAnimationFrame, hasShaderParams) == 92 &&
                  offsetof(TeskUiAnimationFrame, shaderParam0) == 96 &&
                  offsetof(TeskUiAnimationFrame, shaderParam1) == 112 &&
                  offsetof(TeskUiAnimationFrame, looping) == 128 &&
                  offsetof(TeskUiAnimationFrame, noiseType) == 136 &&
                  offsetof(TeskUiAnimationFrame, noiseTimeScale) == 144 &&
                  offsetof(TeskUiAnimationFrame, noiseOctaves) == 152 &&
                  offsetof(TeskUiAnimationFrame, noisePosition) == 160 &&
                  offsetof(TeskUiAnimationFrame, noiseScale) == 168 &&
                  offsetof(TeskUiAnimationFrame, noiseRotation) == 176,
              "TeskUiAnimationFrame field offsets");

typedef struct TeskUiScrollOptions {
    int32_t enabled;
    /* 'x', 'y' or 'a' (both axes). */
    char axis;
    /* The following are finite and > 0. */
    float wheelStep;
    float friction;
    float minVelocity;
    double stopDelayMs;
} TeskUiScrollOptions;

static_assert(sizeof(TeskUiScrollOptions) == 32, "TeskUiScrollOptions is 32 bytes");
static_assert(offsetof(TeskUiScrollOptions, axis) == 4 &&
                  offsetof(TeskUiScrollOptions, wheelStep) == 8 &&
                  offsetof(TeskUiScrollOptions, friction) == 12 &&
                  offsetof(TeskUiScrollOptions, minVelocity) == 16 &&
                  offsetof(TeskUiScrollOptions, stopDelayMs) == 24,
              "TeskUiScrollOptions field offsets");

/* Told the time (seconds) at which an animation completed. The user pointer
 * is not owned: keep it valid while the callback is installed. */
typedef void (*TeskUiAnimationEndCallback)(void* user, double time);

typedef struct VorelInputPoint {
    float x;
    float y;
} VorelInputPoint;

static_assert(sizeof(VorelInputPoint) == 8, "VorelInputPoint is 8 bytes");
static_assert(offsetof(VorelInputPoint, y) == 4, "VorelInputPoint field offsets");

/* One gesture event. Texts and pointerIds are valid during the callback only. */
typedef struct VorelInputEvent {
    /* 0 Press, 1 Activate, 2 Hover, 3 Drag, 4 Scroll, 5 LongPress,
     * 6 DoubleActivate, 7 Transform. */
    int32_t kind;
    const char* phase;
    const char* interactionId;
    const char* source;
    const char* button;
    const char* reason;
    const char* unit;
    const char* scrollSource;
    /* Null when no pointer takes part. */
    const char* const* pointerIds;
    size_t pointerIdCount;
    uint32_t windowId;
    /* 1 shift, 2 control, 4 alt, 8 meta. */
    uint32_t modifiers;
    /* 0 for a window-level handler. */
    int32_t targetId;
    int32_t ownerId;
    int32_t inside;
    double timestamp;
    VorelInputPoint position;
    VorelInputPoint canvas;
    VorelInputPoint local;
    VorelInputPoint start;
    VorelInputPoint delta;
    VorelInputPoint displacement;
    VorelInputPoint scroll;
    VorelInputPoint translation;
    float scale;
    float rotation;
    int32_t hasWorld;
    int32_t hasStartWorld;
    VorelInputPoint world;
    VorelInputPoint startWorld;
    /* 1 pressure, 2 contactSize, 4 contactOrientation. */
    uint32_t contactFields;
    float pressure;
    float contactOrientation;
    VorelInputPoint contactSize;
    int32_t nativeScroll;
    int32_t coasting;
    VorelInputPoint scrollOffset;
    VorelInputPoint scrollLimit;
    VorelInputPoint velocity;
} VorelInputEvent;

static_assert(sizeof(VorelInputEvent) == 264, "VorelInputEvent is 264 bytes");
static_assert(offsetof(VorelInputEvent, phase) == 8 && offsetof(VorelInputEvent, scrollSource) == 56 &&
                  offsetof(VorelInputEvent, pointerIds) == 64 &&
                  offsetof(VorelInputEvent, pointerIdCount) == 72 &&
                  offsetof(VorelInputEvent, windowId) == 80 &&
                  offsetof(VorelInputEvent, targetId) == 88 &&
                  offsetof(VorelInputEvent, inside) == 96 &&
                  offsetof(VorelInputEvent, timestamp) == 104 &&
                  offsetof(VorelInputEvent, position) == 112 &&
                  offsetof(VorelInputEvent, translation) == 168 &&
                  offsetof(VorelInputEvent, scale) == 176 &&
                  offsetof(VorelInputEvent, hasWorld) == 184 &&
                  offsetof(VorelInputEvent, world) == 192 &&
                  offsetof(VorelInputEvent, startWorld) == 200 &&
                  offsetof(VorelInputEvent, contactFields) == 208 &&
                  offsetof(VorelInputEvent, pressure) == 212 &&
                  offsetof(VorelInputEvent, contactOrientation) == 216 &&
                  offsetof(VorelInputEvent, contactSize) == 220 &&
                  offsetof(VorelInputEvent, nativeScroll) == 228 &&
                  offsetof(VorelInputEvent, coasting) == 232 &&
                  offsetof(VorelInputEvent, scrollOffset) == 236 &&
                  offsetof(VorelInputEvent, scrollLimit) == 244 &&
                  offsetof(VorelInputEvent, velocity) == 252,
              "VorelInputEvent field offsets");

typedef struct TeskUiInputOptions {
    /* Accepted buttons: 1 primary, 2 secondary, 4 middle, 8 back, 16 forward,
     * 32 other; not 0. */
    uint32_t buttons;
    /* Finite and >= 0. */
    float mouseTolerance;
    float touchTolerance;
    /* Finite and > 0. */
    double longPressMs;
    double doubleActivateMs;
    /* 'a' any, 'x' or 'y'. */
    char dragAxis;
    int32_t blockInput;
    /* Fields an element override applies: 1 buttons, 2 mouseTolerance,
     * 4 touchTolerance, 8 longPressMs, 16 doubleActivateMs, 32 dragAxis,
     * 64 blockInput; 0 means all. */
    uint32_t fields;
} TeskUiInputOptions;

static_assert(sizeof(TeskUiInputOptions) == 48, "TeskUiInputOptions is 48 bytes");
static_assert(offsetof(TeskUiInputOptions, mouseTolerance) == 4 &&
                  offsetof(TeskUiInputOptions, touchTolerance) == 8 &&
                  offsetof(TeskUiInputOptions, longPressMs) == 16 &&
                  offsetof(TeskUiInputOptions, doubleActivateMs) == 24 &&
                  offsetof(TeskUiInputOptions, dragAxis) == 32 &&
                  offsetof(TeskUiInputOptions, blockInput) == 36 &&
                  offsetof(TeskUiInputOptions, fields) == 40,
              "TeskUiInputOptions field offsets");

typedef void (*VorelInputCallback)(const VorelInputEvent* event, void* user);
/* Runs once for a user pointer when its handler is dropped for good. */
typedef void (*VorelInputRelease)(void* user);

/* ---- Particle configuration ---- */

typedef struct TeskUiParticleRange {
    float min;
    float max;
} TeskUiParticleRange;

typedef struct TeskUiParticleCurveKey {
    /* Fraction of the particle's life, 0 to 1. */
    float time;
    float value;
} TeskUiParticleCurveKey;

/* A value over a particle's life between a minimum and a maximum curve;
 * key counts are 1 to 4 (0 counts as 1, more as 4). */
typedef struct TeskUiParticleValue {
    uint32_t enabled;
    uint32_t minimumKeyCount;
    uint32_t maximumKeyCount;
    TeskUiParticleCurveKey minimumKeys[4];
    TeskUiParticleCurveKey maximumKeys[4];
} TeskUiParticleValue;

typedef struct TeskUiParticleGradientKey {
    float time;
    TeskUiVec4 colour;
} TeskUiParticleGradientKey;

typedef struct TeskUiParticleGradient {
    uint32_t enabled;
    uint32_t minimumKeyCount;
    uint32_t maximumKeyCount;
    TeskUiParticleGradientKey minimumKeys[4];
    TeskUiParticleGradientKey maximumKeys[4];
} TeskUiParticleGradient;

static_assert(sizeof(TeskUiParticleValue) == 76, "TeskUiParticleValue is 76 bytes");
static_assert(sizeof(TeskUiParticleGradient) == 172, "TeskUiParticleGradient is 172 bytes");
static_assert(offsetof(TeskUiParticleValue, minimumKeys) == 12 &&
                  offsetof(TeskUiParticleValue, maximumKeys) == 44 &&
                  offsetof(TeskUiParticleGradient, minimumKeys) == 12 &&
                  offsetof(TeskUiParticleGradient, maximumKeys) == 92,
              "particle curve field offsets");

/* The whole configuration of a particle emitter. Angles are radians, times
 * seconds; flags are 0 (off) or non-zero. */
typedef struct TeskUiParticleConfig {
    float rate;
    uint32_t seed;
    TeskUiPoint direction;
    float coneAngle;
    TeskUiParticleRange lifetime;
    TeskUiParticleRange speed;
    TeskUiParticleRange startSize;
    TeskUiParticleRange endSize;
    TeskUiVec4 startColourMin;
    TeskUiVec4 startColourMax;
    TeskUiVec4 endColourMin;
    TeskUiVec4 endColourMax;
    TeskUiParticleRange initialRotation;
    TeskUiParticleRange angularVelocity;
    TeskUiPoint acceleration;
    /* Start emitting at once. */
    uint32_t running;
    /* 0 point, 1 line, 2 box, 3 box edge, 4 ellipse, 5 ellipse edge. */
    uint32_t shapeType;
    /* 0 direction and cone, 1 outward, 2 inward, 3 clockwise, 4 counter-clockwise. */
    uint32_t directionMode;
    TeskUiPoint shapeOffset;
    TeskUiPoint shapeSize;
    TeskUiPoint positionJitter;
    float innerRadius;
    float arcStart;
    float arcAngle;
    TeskUiPoint velocityJitterMin;
    TeskUiPoint velocityJitterMax;
    TeskUiParticleValue sizeOverLifetime;
    TeskUiParticleValue dragOverLifetime;
    TeskUiParticleGradient colourOverLifetime;
    uint32_t noiseEnabled;
    uint32_t noiseSeed;
    uint32_t noiseOctaves;
    TeskUiPoint noiseStrength;
    TeskUiPoint noisePositionAmount;
    float noiseFrequency;
    float noiseScrollSpeed;
    float noiseRotationAmount;
    float noiseSizeAmount;
    TeskUiParticleValue noiseStrengthOverLifetime;
} TeskUiParticleConfig;

static_assert(sizeof(TeskUiParticleConfig) == 648, "TeskUiParticleConfig is 648 bytes");
static_assert(offsetof(TeskUiParticleConfig, direction) == 8 &&
                  offsetof(TeskUiParticleConfig, lifetime) == 20 &&
                  offsetof(TeskUiParticleConfig, startColourMin) == 52 &&
                  offsetof(TeskUiParticleConfig, endColourMax) == 100 &&
                  offsetof(TeskUiParticleConfig, initialRotation) == 116 &&
                  offsetof(TeskUiParticleConfig, acceleration) == 132 &&
                  offsetof(TeskUiParticleConfig, running) == 140 &&
                  offsetof(TeskUiParticleConfig, shapeType) == 144 &&
                  offsetof(TeskUiParticleConfig, shapeOffset) == 152 &&
                  offsetof(TeskUiParticleConfig, innerRadius) == 176 &&
                  offsetof(TeskUiParticleConfig, velocityJitterMax) == 196 &&
                  offsetof(TeskUiParticleConfig, sizeOverLifetime) == 204 &&
                  offsetof(TeskUiParticleConfig, dragOverLifetime) == 280 &&
                  offsetof(TeskUiParticleConfig, colourOverLifetime) == 356 &&
                  offsetof(TeskUiParticleConfig, noiseEnabled) == 528 &&
                  offsetof(TeskUiParticleConfig, noiseStrength) == 540 &&
                  offsetof(TeskUiParticleConfig, noiseFrequency) == 556 &&
                  offsetof(TeskUiParticleConfig, noiseSizeAmount) == 568 &&
                  offsetof(TeskUiParticleConfig, noiseStrengthOverLifetime) == 572,
              "TeskUiParticleConfig field offsets");
static_assert(sizeof(((const TeskUiParticleConfig*)0)->running) == 4 &&
                  sizeof(((const TeskUiParticleConfig*)0)->noiseOctaves) == 4,
              "TeskUiParticleConfig flag and count widths");

/* ---- Element tree ---- */

/* Creates an unattached element and writes its id (from 1, never reused). */
TESK_API int tesk_ui_create_element(uint32_t window, uint32_t* outId);
/* Names the element; "" keeps its name. A name names one element at a time. */
TESK_API int tesk_ui_set_element_id(uint32_t window, int32_t element, const char* name);
/* The element named so, -1 for a null or unknown name, 0 for an unknown
 * window or a call off the process thread. */
TESK_API int32_t tesk_ui_get_element_by_id(uint32_t window, const char* name);
TESK_API int tesk_ui_attach_root(uint32_t window, int32_t element);
/* 0 when the child is the parent or one of its ancestors. */
TESK_API int tesk_ui_attach(uint32_t window, int32_t parent, int32_t child);
/* 1 when child was a child of parent. */
TESK_API int tesk_ui_detach(uint32_t window, int32_t parent, int32_t child);
/* Destroys the element and its subtree; 1 also for an unknown element. */
TESK_API int tesk_ui_destroy_element(uint32_t window, int32_t element);
/* Whether the window already has a UI holding the element; never makes one. */
TESK_API bool tesk_ui_element_exists(uint32_t window, int32_t element);

/* ---- Transforms and flags ---- */

TESK_API int tesk_ui_set_position(uint32_t window, int32_t element, TeskUiPoint position);
/* An origin inside [0, 1] on both axes is relative to the element's content. */
TESK_API int tesk_ui_set_origin(uint32_t window, int32_t element, TeskUiPoint origin);
TESK_API int tesk_ui_set_scale(uint32_t window, int32_t element, TeskUiPoint scale);
TESK_API int tesk_ui_set_rotation(uint32_t window, int32_t element, float degrees);
TESK_API int tesk_ui_set_enabled(uint32_t window, int32_t element, int enabled);
TESK_API int tesk_ui_set_inherit_animation(uint32_t window, int32_t element, int flag);
/* 0 propagate, 1 composite. */
TESK_API int tesk_ui_set_opacity_mode(uint32_t window, int32_t element, int mode);
TESK_API int tesk_ui_set_content_fill(uint32_t window, int32_t element, int flag);
/* 0 start, 1 centre, 2 end. */
TESK_API int tesk_ui_set_content_align_x(uint32_t window, int32_t element, int align);
TESK_API int tesk_ui_set_content_align_y(uint32_t window, int32_t element, int align);
/* 0 raw, 1 contained. */
TESK_API int tesk_ui_set_content_positioning(uint32_t window, int32_t element, int mode);
TESK_API int tesk_ui_set_clip_to_bounds(uint32_t window, int32_t element, int flag);
TESK_API int tesk_ui_set_clip_to_mask(uint32_t window, int32_t element, int flag);
/* Clamped to [0, 1]; NaN is 0. */
TESK_API int tesk_ui_set_clip_mask_alpha_threshold(uint32_t window, int32_t element,
                                                    float threshold);
TESK_API int tesk_ui_set_hit_target(uint32_t window, int32_t element, int flag);

/* ---- Layout: the element as a child ---- */

TESK_API int tesk_ui_set_margin(uint32_t window, int32_t element, float top, float right,
                                float bottom, float left);
/* Also switches automatic width and height off. */
TESK_API int tesk_ui_set_layout_size(uint32_t window, int32_t element, float width, float height);
TESK_API int tesk_ui_set_layout_auto(uint32_t window, int32_t element, int autoWidth,
                                     int autoHeight);
TESK_API int tesk_ui_set_layout_min_size(uint32_t window, int32_t element, float width,
                                         float height);
TESK_API int tesk_ui_set_layout_max_size(uint32_t window, int32_t element, float width,
                                         float height);
TESK_API int tesk_ui_set_layout_absolute_position(uint32_t window, int32_t element,
                                                  TeskUiPoint position);
TESK_API int tesk_ui_set_layout_absolute_aabb(uint32_t window, int32_t element, TeskUiAabb box);
TESK_API int tesk_ui_set_layout_order(uint32_t window, int32_t element, int order);
TESK_API int tesk_ui_set_grow(uint32_t window, int32_t element, float grow);
TESK_API int tesk_ui_set_shrink(uint32_t window, int32_t element, float shrink);
/* 0 the container's align, 1 centre, 2 end. */
TESK_API int tesk_ui_set_align_self(uint32_t window, int32_t element, int align);
/* Column and row from 1 (below 1: placed automatically), spans. */
TESK_API int tesk_ui_set_grid_placement(uint32_t window, int32_t element, int column, int row,
                                        int columnSpan, int rowSpan);

/* ---- Layout: the element as a container ---- */

/* 0 none, 1 row, 2 column, 3 grid. */
TESK_API int tesk_ui_set_layout_type(uint32_t window, int32_t element, int type);
TESK_API int tesk_ui_set_layout_wrap(uint32_t window, int32_t element, int wrap);
TESK_API int tesk_ui_set_layout_wrap_limit(uint32_t window, int32_t element, int limit);
TESK_API int tesk_ui_set_layout_gap(uint32_t window, int32_t element, float gap);
TESK_API int tesk_ui_set_layout_padding(uint32_t window, int32_t element, float top, float right,
                                        float bottom, float left);
/* 0 start, 1 centre, 2 end, 3 space between. */
TESK_API int tesk_ui_set_layout_justify(uint32_t window, int32_t element, int justify);
/* 0 start, 1 centre, 2 end. */
TESK_API int tesk_ui_set_layout_align(uint32_t window, int32_t element, int align);
TESK_API int tesk_ui_set_layout_grid_columns(uint32_t window, int32_t element, int columns);
TESK_API int tesk_ui_set_layout_grid_rows(uint32_t window, int32_t element, int rows);
TESK_API int tesk_ui_set_layout_grid_column_gap(uint32_t window, int32_t element, float gap);
TESK_API int tesk_ui_set_layout_grid_row_gap(uint32_t window, int32_t element, float gap);
TESK_API int tesk_ui_set_layout_grid_flow_by_row(uint32_t window, int32_t element, int flag);
/* Horizontal placement in a cell: 0 start, 1 centre, 2 end. */
TESK_API int tesk_ui_set_layout_grid_align_items(uint32_t window, int32_t element, int align);
/* Vertical placement in a cell: 0 start, 1 centre, 2 end (3 is kept, laid out as start). */
TESK_API int tesk_ui_set_layout_grid_justify_items(uint32_t window, int32_t element, int justify);

/* ---- Layout queries: the stored values, not the laid-out box ---- */

/* Top, right, bottom, left. */
TESK_API int tesk_ui_get_layout_padding(uint32_t window, int32_t element, float* out);
TESK_API int tesk_ui_get_margin(uint32_t window, int32_t element, float* out);
TESK_API int tesk_ui_get_layout_size(uint32_t window, int32_t element, TeskUiPoint* out);
TESK_API int tesk_ui_get_layout_min_size(uint32_t window, int32_t element, TeskUiPoint* out);
TESK_API int tesk_ui_get_layout_max_size(uint32_t window, int32_t element, TeskUiPoint* out);
/* Column, row, column span, row span. */
TESK_API int tesk_ui_get_grid_placement(uint32_t window, int32_t element, int32_t* out);

/* ---- Appearance: replacing the element's renderable ---- */

TESK_API int tesk_ui_set_renderable_none(uint32_t window, int32_t element);
/* A free mesh, empty until tesk_ui_set_mesh_geometry. */
TESK_API int tesk_ui_set_renderable_mesh(uint32_t window, int32_t element);
TESK_API int tesk_ui_set_renderable_sprite(uint32_t window, int32_t element);
TESK_API int tesk_ui_set_renderable_text(uint32_t window, int32_t element);
/* Mode 1 nine-slice, 2 cover, anything else stretched. */
TESK_API int tesk_ui_set_renderable_panel(uint32_t window, int32_t element, int32_t mode);
/* Radii and resolutions per corner; both arrays of 4 required. */
TESK_API int tesk_ui_set_renderable_box(uint32_t window, int32_t element, TeskUiAabb rect,
                                        const float* radii, const int32_t* resolutions,
                                        TeskUiVec4 colour, int32_t hasInset, float inset);
TESK_API int tesk_ui_set_renderable_circle(uint32_t window, int32_t element, TeskUiAabb rect,
                                           TeskUiVec4 colour, int32_t resolution, int32_t hasInset,
                                           float inset, int32_t hasStart, float startDegrees,
                                           int32_t hasEnd, float endDegrees);
/* Width space 1 screen, anything else world; width and colour are the
 * defaults of points without their own. At most 32,768 points are kept. */
TESK_API int tesk_ui_set_renderable_polyline(uint32_t window, int32_t element, int32_t widthSpace,
                                             const TeskUiPolylinePoint* points, size_t count,
                                             float width, TeskUiVec4 colour);
/* A particle emitter on the overlay channel, emitting at once when the
 * record's running flag is set. */
TESK_API int tesk_ui_set_renderable_particles(uint32_t window, int32_t element,
                                              TeskUiParticleConfig config);

/* ---- Appearance: changing the element's renderable (0 for another kind) ---- */

TESK_API int tesk_ui_set_circle_colour(uint32_t window, int32_t element, TeskUiVec4 colour);
TESK_API int tesk_ui_set_box_colour(uint32_t window, int32_t element, TeskUiVec4 colour);
TESK_API int tesk_ui_set_panel_colour(uint32_t window, int32_t element, TeskUiVec4 colour);
TESK_API int tesk_ui_set_circle_inset(uint32_t window, int32_t element, float inset);
TESK_API int tesk_ui_set_circle_start(uint32_t window, int32_t element, float degrees);
TESK_API int tesk_ui_set_circle_end(uint32_t window, int32_t element, float degrees);
TESK_API int tesk_ui_set_circle_resolution(uint32_t window, int32_t element, int32_t segments);
TESK_API int tesk_ui_set_circle_rect(uint32_t window, int32_t element, TeskUiAabb rect);
/* The panel's frames become this one; its size is used as given. */
TESK_API int tesk_ui_set_panel_frame(uint32_t window, int32_t element, TeskUiSpriteFrame frame);
/* Nine-slice insets in texture pixels. */
TESK_API int tesk_ui_set_panel_slice(uint32_t window, int32_t element, uint32_t top,
                                     uint32_t right, uint32_t bottom, uint32_t left);
TESK_API int tesk_ui_add_sprite_frame(uint32_t window, int32_t element, TeskUiSpriteFrame frame);
TESK_API int tesk_ui_set_sprite_frame(uint32_t window, int32_t element, int32_t frame);
/* A non-empty path becomes the particles' texture asset; the frames always
 * replace the previous ones. Mode 1 random, 2 over lifetime, else none. */
TESK_API int tesk_ui_set_particle_visual(uint32_t window, int32_t element, const char* texturePath,
                                         const TeskUiParticleFrame* frames, size_t count,
                                         int32_t mode, uint32_t param);
/* Loads the texture asset into the window's texture pool; 0 for text and
 * for a texture that cannot be loaded. */
TESK_API int tesk_ui_set_texture(uint32_t window, int32_t element, const char* path);
/* Back to the renderer's default texture. */
TESK_API int tesk_ui_clear_texture(uint32_t window, int32_t element);
/* Blend 1 opaque, 2 additive, 3 straight alpha, anything else premultiplied. */
TESK_API int tesk_ui_set_shader_paths(uint32_t window, int32_t element, const char* vertexPath,
                                      const char* fragmentPath, int32_t blend);
TESK_API int tesk_ui_clear_shader(uint32_t window, int32_t element);
TESK_API int tesk_ui_set_element_shader_params(uint32_t window, int32_t element, TeskUiVec4 a,
                                               TeskUiVec4 b);
/* Free meshes only. 1, or -1 for every failure: among them null vertices,
 * null indices with a count, more than 65,536 vertices and an index not
 * below the vertex count. */
TESK_API int tesk_ui_set_mesh_geometry(uint32_t window, int32_t element,
                                       const TeskUiMeshVertex* vertices, size_t vertexCount,
                                       const uint16_t* indices, size_t indexCount);
/* The two shader parameter vectors of every draw of the window that brings none. */
TESK_API int tesk_ui_set_shader_params(uint32_t window, TeskUiVec4 a, TeskUiVec4 b);

/* ---- Appearance queries ---- */

/* The renderable's local bounds, prepared first. */
TESK_API int tesk_ui_get_renderable_bounds(uint32_t window, int32_t element, TeskUiAabb* out);
TESK_API int tesk_ui_get_renderable_size(uint32_t window, int32_t element, TeskUiPoint* out);
/* The element's rectangle from the last layout. */
TESK_API int tesk_ui_get_element_frame(uint32_t window, int32_t element, TeskUiAabb* out);

/* ---- Text (0 for an element whose renderable is no text) ---- */

TESK_API int tesk_ui_set_text_string(uint32_t window, int32_t element, const char* utf8);
/* Pixels, 1 to 1,024. */
TESK_API int tesk_ui_set_text_size(uint32_t window, int32_t element, uint32_t size);
/* Factors, 1 is normal. */
TESK_API int tesk_ui_set_text_letter_spacing(uint32_t window, int32_t element, float spacing);
TESK_API int tesk_ui_set_text_line_spacing(uint32_t window, int32_t element, float factor);
TESK_API int tesk_ui_set_text_colour(uint32_t window, int32_t element, TeskUiVec4 colour);
/* Writes the new area's id; 0 (nothing written) when start >= end. */
TESK_API int tesk_ui_add_text_colour_area(uint32_t window, int32_t element, size_t start,
                                          size_t end, uint32_t* outId, TeskUiVec4 colour);
/* Writes the number of areas and copies as many as fit, oldest first. */
TESK_API int tesk_ui_list_text_colour_areas(uint32_t window, int32_t element,
                                            TeskUiTextColourArea* out, size_t capacity,
                                            size_t* outCount);
/* 1 when the area existed. */
TESK_API int tesk_ui_delete_text_colour_area(uint32_t window, int32_t element, uint32_t areaId);
/* The window's font of that name, loaded on first use. */
TESK_API int tesk_ui_set_text_font(uint32_t window, int32_t element, const char* fontName);
/* The window's font for Fontconfig's empty pattern: the system's default sans. */
TESK_API int tesk_ui_set_text_default_font(uint32_t window, int32_t element);
/* Options of the window's font, for every text using it. */
TESK_API int tesk_ui_set_font_options(uint32_t window, const char* fontName, int32_t useMipmaps,
                                      int32_t lightHinting);
/* 0 left, 1 centre, 2 right. */
TESK_API int tesk_ui_set_text_justify(uint32_t window, int32_t element, int32_t justify);
/* 0 top, 1 centre, 2 bottom. */
TESK_API int tesk_ui_set_text_vertical_align(uint32_t window, int32_t element, int32_t align);
/* 0 hard line breaks only, 1 word wrap, 2 fully justified. */
TESK_API int tesk_ui_set_text_layout_mode(uint32_t window, int32_t element, int32_t mode);
/* 0 metric box, 1 ink bounds; shows from the next rebuild. */
TESK_API int tesk_ui_set_text_metrics_basis(uint32_t window, int32_t element, int32_t basis);
TESK_API int tesk_ui_set_text_aabb(uint32_t window, int32_t element, TeskUiAabb box);
TESK_API int tesk_ui_clear_text_aabb(uint32_t window, int32_t element);
/* 0 for a text without a font. */
TESK_API int tesk_ui_measure_text(uint32_t window, int32_t element, TeskUiTextMetrics* out);
/* The caret before the character (indices past the end: after the last). */
TESK_API int tesk_ui_get_text_caret_position(uint32_t window, int32_t element, size_t index,
                                             TeskUiPoint* out);
/* The caret index nearest to the point in the text's local coordinates. */
TESK_API int tesk_ui_hit_test_text(uint32_t window, int32_t element, size_t* outIndex,
                                   TeskUiPoint point);

/* ---- Animation (indices count from 0 per renderable, never reused) ---- */

/* Appends an animation of the keys and writes its index; count 0 makes one
 * without keys. 0 when count > 0 and no key has a finite time. */
TESK_API int tesk_ui_create_animation(uint32_t window, int32_t element,
                                      const TeskUiAnimationFrame* frames, size_t count,
                                      int32_t* outIndex);
/* Replaces the keys; a running animation restarts now. Its end callback stays. */
TESK_API int tesk_ui_update_animation(uint32_t window, int32_t element, int32_t index,
                                      const TeskUiAnimationFrame* frames, size_t count);
TESK_API int tesk_ui_start_animation(uint32_t window, int32_t element, int32_t index);
TESK_API int tesk_ui_stop_animation(uint32_t window, int32_t element);
/* Shows the animation at a fixed time (seconds) until cleared. */
TESK_API int tesk_ui_set_animation_time(uint32_t window, int32_t element, int32_t index,
                                        double time);
TESK_API int tesk_ui_clear_animation_time(uint32_t window, int32_t element);
/* A null callback clears it. */
TESK_API int tesk_ui_set_on_animation_end(uint32_t window, int32_t element, int32_t index,
                                          TeskUiAnimationEndCallback callback, void* user);

/* ---- Scrolling ---- */

/* Enabled scrolling makes the element a hit target; disabled resets its offset. */
TESK_API int tesk_ui_set_scroll(uint32_t window, int32_t element, TeskUiScrollOptions settings);
TESK_API int tesk_ui_stop_scroll(uint32_t window, int32_t element);
/* 0 unless scrolling is enabled; the layout keeps the offset within its limits. */
TESK_API int tesk_ui_scroll_to(uint32_t window, int32_t element, TeskUiPoint offset);
TESK_API int tesk_ui_get_scroll_offset(uint32_t window, int32_t element, VorelInputPoint* out);

/* ---- Input ---- */

/* Handles one gesture kind (0 to 7) of the element; a null callback clears
 * it. The release function runs once for the user pointer when the handler
 * is dropped for good, also when the call fails after taking it (a kind
 * above 7 fails before and releases nothing). A callback makes the element
 * a hit target. */
TESK_API int tesk_ui_set_input_handler(uint32_t window, int32_t element, uint32_t kind,
                                       VorelInputCallback callback, void* user,
                                       VorelInputRelease release);
/* The element's own gesture options, for the fields it names. */
TESK_API int tesk_ui_set_input_options(uint32_t window, int32_t element,
                                       TeskUiInputOptions options);
/* The window's default gesture options. */
TESK_API int vorel_input_set_options(uint32_t window, TeskUiInputOptions options);
/* The calling thread's scope's own window-level handlers, one per gesture
 * kind, offered gestures no element takes. Both arrays hold 8 entries; the
 * release function serves every user pointer. 0 for null arrays. */
TESK_API int vorel_input_set_handlers(uint32_t window, const VorelInputCallback* callbacks,
                                      void* const* users, VorelInputRelease release);
