/*
 * Turns a script's options object into the C record that creates a window. read() makes three
 * passes over one shared request: the common fields, then the role with its own fields, then the
 * surface settings, whose defaults depend on the role and on what the first pass marked as given.
 * Bad options leave the passes as script exceptions. Texts stay in the request's own strings until
 * pointTexts() puts their addresses into the record, so that has to be the last step before the
 * record is used.
 */
#include "modules/compositor/ScriptWindowRequest.h"

#include "modules/compositor/PostFxReader.h"
#include "modules/compositor/ScriptErrors.h"
#include "scripting/qjs/Convert.h"
#include "scripting/qjs/Exception.h"

#include <array>
#include <cmath>
#include <limits>

namespace Module {

namespace {

// The index is the role number stored in the record and compared with the TESK_WINDOW_ROLE_
// constants, so the order must match theirs: "window" gives 3. The edge names work the same way,
// with "left" stored as 2.
constexpr std::array<const char*, 6> roleNames{"bar", "overlay", "background", "window", "lock", "raw"};
constexpr std::array<const char*, 4> edgeNames{"top", "bottom", "left", "right"};

// The options object as the reader sees it: "given" means truthy unless
// said otherwise.
class OptionReader {
public:
    OptionReader(JSContext* ctx, JSValueConst object)
        : ctx(ctx)
        , object(qjs::Value::borrow(ctx, object)) {}

    // A non-object yields undefined for every name, so reading the members of `size: 5` finds
    // nothing given instead of failing.
    qjs::Value get(const char* name) const {
        return object.isObject() ? object.property(name) : qjs::Value::undefined(ctx);
    }
    bool truthy(const qjs::Value& value) const { return JS_ToBool(ctx, value.get()) > 0; }
    std::optional<qjs::Value> given(const char* name) const {
        qjs::Value value = get(name);
        return truthy(value) ? std::optional(std::move(value)) : std::nullopt;
    }
    std::optional<std::string> text(const char* name) const {
        const auto value = given(name);
        return value ? std::optional(value->toString()) : std::nullopt;
    }
    // Zero is falsy and comes back as nullopt, like a missing field, so the caller's fallback
    // applies: `thickness: 0` gives a bar of 24.
    std::optional<int32_t> integer(const char* name) const {
        const auto value = given(name);
        return value ? std::optional(qjs::Convert<int32_t>::fromJs(ctx, value->get()))
                     : std::nullopt;
    }
    OptionReader member(const char* name) const { return {ctx, get(name).get()}; }

    JSContext* const ctx;
    const qjs::Value object;
};

template <std::size_t Count>
std::optional<int32_t> indexOf(const std::array<const char*, Count>& names, const std::string& name) {
    for (std::size_t index = 0; index < Count; ++index) {
        if (name == names[index]) {
            return static_cast<int32_t>(index);
        }
    }
    return std::nullopt;
}

// Unknown names give 0 without an error, and readCommon still marks the mode as given.
int32_t keyboardMode(const std::string& name) {
    return name == "exclusive" ? 1 : name == "on_demand" ? 2 : 0;
}

void readBar(const OptionReader& options, TeskBarOptions& bar) {
    const auto edge = options.get("edge");
    if (edge.isUndefined()) {
        throwTypeError(options.ctx, "createWindow(role='bar'): missing required 'edge' field");
    }
    const auto edgeIndex = indexOf(edgeNames, edge.toString());
    if (!edgeIndex) {
        throwRangeError(options.ctx, "createWindow(role='bar'): 'edge' must be one of top|bottom|left|right");
    }
    bar.edge = *edgeIndex;
    bar.thickness = options.integer("thickness").value_or(24);
    bar.reserveEnabled = true;
    // The fallback is set before reserveSpace is read, so a thickness of 32 with no usable
    // reserveSpace reserves 32.
    bar.reservedSize = bar.thickness;
    // A getter's exception reaches the script; a failed conversion is ignored.
    if (const auto reserved = options.given("reserveSpace")) {
        try {
            bar.reservedSize = qjs::Convert<int32_t>::fromJs(options.ctx, reserved->get());
        } catch (const qjs::exception&) {
            // The failed conversion leaves its exception pending in the context; it has to be
            // cleared before the script engine is used further.
            qjs::discardPendingException(options.ctx);
        }
    }
}

// An optional {x, y}: given when either is, a missing one counting as 0.
void readOptionalPair(const OptionReader& pair, bool& given, int32_t& x, int32_t& y) {
    // Because integer() drops zeros, {x: 0, y: 5} is given as (0, 5), but {x: 0, y: 0} counts as
    // not given.
    const auto readX = pair.integer("x");
    const auto readY = pair.integer("y");
    given = readX || readY;
    x = readX.value_or(0);
    y = readY.value_or(0);
}

void readOverlay(const OptionReader& options, TeskWindowCreateOptions& request,
                 ScriptWindowRequest& read) {
    const auto anchor = options.text("anchor");
    if (!anchor) {
        throwTypeError(options.ctx, "createWindow(role='overlay'): missing required 'anchor' field");
    }
    read.anchor = *anchor;
    if (!options.given("size")) {
        throwTypeError(options.ctx, "createWindow(role='overlay'): missing required 'size' object");
    }
    const OptionReader size = options.member("size");
    const auto width = size.integer("x");
    const auto height = size.integer("y");
    // A zero width or height also ends here, since integer() reports it as absent; negative
    // numbers pass.
    if (!width || !height) {
        throwTypeError(options.ctx, "createWindow(role='overlay'): 'size' must include numeric x and y");
    }
    TeskOverlayOptions& overlay = request.roleOptions.overlay;
    overlay.width = *width;
    overlay.height = *height;
    if (options.given("offset")) {
        readOptionalPair(options.member("offset"), overlay.hasOffset, overlay.offsetX, overlay.offsetY);
    }
}

// `first` wins when given, else `second`: either spelling of a state.
bool stateRequested(const OptionReader& state, const char* first, const char* second) {
    return state.given(first) || (second != nullptr && state.given(second));
}

void readToplevel(const OptionReader& options, TeskToplevelOptions& window,
                  ScriptWindowRequest& read) {
    if (options.given("size")) {
        readOptionalPair(options.member("size"), window.hasSize, window.width, window.height);
    }
    if (const auto appId = options.text("appId")) {
        read.appId = *appId;
    }
    if (!options.given("state")) {
        return;
    }
    const OptionReader state = options.member("state");
    // Each has-flag equals its value, so `maximized: false` is recorded just like a missing entry,
    // and hasState is set only when at least one state is asked for.
    window.hasMaximized = window.maximized = stateRequested(state, "maximized", "maximised");
    window.hasFullscreen = window.fullscreen = stateRequested(state, "fullscreen", nullptr);
    window.hasMinimized = window.minimized = stateRequested(state, "minimized", "minimised");
    window.hasState = window.hasMaximized || window.hasFullscreen || window.hasMinimized;
}

// Reads a double so that fraction and range can be checked before narrowing: 1.5 and 2147483648
// are refused, -2147483648 passes. The value does not go through given(), so a coordinate of 0 is
// valid, while NaN fails isfinite.
int32_t rawCoordinate(const OptionReader& position, const char* name) {
    const double value = qjs::Convert<double>::fromJs(position.ctx, position.get(name).get());
    if (!std::isfinite(value) || std::trunc(value) != value ||
        value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        throwRangeError(position.ctx, "raw position must contain int32 x/y coordinates");
    }
    return static_cast<int32_t>(value);
}

void readCommon(const OptionReader& options, ScriptWindowRequest& read) {
    TeskWindowCreateOptions& request = read.options;
    if (const auto title = options.text("title")) {
        read.title = *title;
    }
    request.msaaSamples = options.integer("msaaSamples").value_or(1);
    if (const auto mode = options.text("keyboardInteractivity")) {
        request.keyboardInteractivity = keyboardMode(*mode);
        request.hasKeyboardInteractivity = true;
    }
    // Tested against undefined rather than for truth, so that an explicit false is kept apart from
    // a missing field; readSurface relies on the flag when it applies its role default.
    if (const auto accept = options.get("acceptPointerEvents"); !accept.isUndefined()) {
        request.acceptPointerEvents = options.truthy(accept);
        request.hasAcceptPointerEvents = true;
    }
    read.display = options.text("display").value_or("");
    read.key = options.text("key").value_or("");
}

void readRole(const OptionReader& options, ScriptWindowRequest& read) {
    TeskWindowCreateOptions& request = read.options;
    const auto role = options.get("role");
    if (role.isUndefined()) {
        throwTypeError(options.ctx, "createWindow: missing required 'role' field");
    }
    read.roleName = role.toString();
    const auto roleIndex = indexOf(roleNames, read.roleName);
    if (!roleIndex) {
        throwRangeError(options.ctx, "createWindow: unsupported role (expected 'bar' | 'overlay' | "
                                "'background' | 'lock' | 'window' | 'raw')");
    }
    request.role = *roleIndex;
    if (request.role == TESK_WINDOW_ROLE_BAR) {
        readBar(options, request.roleOptions.bar);
    } else if (request.role == TESK_WINDOW_ROLE_OVERLAY) {
        readOverlay(options, request, read);
    } else if (request.role == TESK_WINDOW_ROLE_WINDOW) {
        readToplevel(options, request.roleOptions.window, read);
    }
    // Only a default: readSurface lets the script's `transparent` replace it, then forces false
    // for lock and raw whatever the script asked.
    request.transparent = request.role != TESK_WINDOW_ROLE_LOCK && request.role != TESK_WINDOW_ROLE_RAW;
    // Overrides what readCommon stored, so `acceptPointerEvents: false` has no effect on a lock
    // window.
    if (request.role == TESK_WINDOW_ROLE_LOCK) {
        request.acceptPointerEvents = true;
    }
}

void readSurface(const OptionReader& options, ScriptWindowRequest& read) {
    TeskWindowCreateOptions& request = read.options;
    read.layerNamespace = options.text("namespace").value_or("");
    if (const auto zone = options.given("exclusiveZone")) {
        try {
            request.exclusiveZone = qjs::Convert<int32_t>::fromJs(options.ctx, zone->get());
        } catch (const qjs::exception&) {
            // The conversion's own exception is dropped first, so that the RangeError is the one
            // left pending for the script.
            qjs::discardPendingException(options.ctx);
            throwRangeError(options.ctx, "createWindow: exclusiveZone must be an integer");
        }
        request.hasExclusiveZone = true;
    }
    if (const auto transparent = options.get("transparent"); !transparent.isUndefined()) {
        request.transparent = options.truthy(transparent);
    }
    const bool window = request.role == TESK_WINDOW_ROLE_WINDOW;
    const bool raw = request.role == TESK_WINDOW_ROLE_RAW;
    // Window and raw take pointer events by default; an explicit false survives because readCommon
    // set its flag.
    if ((window || raw) && !request.hasAcceptPointerEvents) {
        request.acceptPointerEvents = true;
    }
    if (raw || request.role == TESK_WINDOW_ROLE_LOCK) {
        request.transparent = false;
    }
    // Other roles ignore the position. For raw, rawCoordinate throws on the first bad coordinate,
    // before hasPosition is set, so a partial position is never marked as given.
    if (raw && options.given("position")) {
        const OptionReader position = options.member("position");
        request.positionX = rawCoordinate(position, "x");
        request.positionY = rawCoordinate(position, "y");
        request.hasPosition = true;
    }
}

// An empty text becomes null in the record; otherwise the result is valid only while the string
// lives unchanged.
const char* pointerTo(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

ScriptWindowRequest ScriptWindowRequest::read(JSContext* ctx, JSValueConst object) {
    const OptionReader options(ctx, object);
    ScriptWindowRequest read;
    readCommon(options, read);
    readRole(options, read);
    readSurface(options, read);
    if (const auto postFx = options.get("postFx"); postFx.isObject()) {
        read.postFx = readPostFxConfig(ctx, postFx.get());
    }
    return read;
}

// A copy or move can leave the record pointing into another object, because std::string may keep
// short texts inside itself. Calling this again refreshes the addresses. The title, anchor and
// appId are passed even when empty, while the other texts become null.
const TeskWindowCreateOptions& ScriptWindowRequest::pointTexts() {
    options.title = title.c_str();
    options.key = pointerTo(key);
    options.display = pointerTo(display);
    options.layerNamespace = pointerTo(layerNamespace);
    options.postFx = nullptr;
    if (options.role == TESK_WINDOW_ROLE_OVERLAY) {
        options.roleOptions.overlay.anchor = anchor.c_str();
    } else if (options.role == TESK_WINDOW_ROLE_WINDOW) {
        options.roleOptions.window.appId = appId.c_str();
    }
    return options;
}

} // namespace Module
