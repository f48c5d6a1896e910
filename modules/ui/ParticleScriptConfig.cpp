/*
 * Fills a particle configuration from script values, one apply function per module object. The
 * helpers point, curve and value accept a number or a structured value and turn it into fixed-size
 * records; range does the same for minimum and maximum pairs. Members serve as their own
 * fallbacks, so the configuration must hold its defaults before the first module is applied.
 * Within a module the order of reads matters where two keys write the same member.
 */
#include "modules/ui/ParticleScriptConfig.h"

#include <string>

namespace Vorel::ParticleScriptConfig {

namespace {

using Module::UserInterfaceInternal::elementOf;
using Module::UserInterfaceInternal::isArray;
using Module::UserInterfaceInternal::isTruthy;
using Module::UserInterfaceInternal::property;
using Module::UserInterfaceInternal::toFloat;
using Module::UserInterfaceInternal::toInt32;
using Module::UserInterfaceInternal::toText;

void presentFloat(JSContext* ctx, JSValueConst object, const char* name, float& member) {
    if (auto given = presentKey(ctx, object, name)) {
        member = toFloat(ctx, *given);
    }
}

void presentUnsigned(JSContext* ctx, JSValueConst object, const char* name, std::uint32_t& member) {
    if (auto given = presentKey(ctx, object, name)) {
        member = toUnsigned(ctx, *given);
    }
}

// The member is its own fallback, so {x: 5} changes x and keeps y.
void presentPoint(JSContext* ctx, JSValueConst object, const char* name, TeskUiPoint& member) {
    if (auto given = presentKey(ctx, object, name)) {
        member = point(ctx, *given, member);
    }
}

// An absent key reaches point as undefined and brings the member back unchanged. The property is
// read directly, so `object` must be neither undefined nor null.
void fallbackPoint(JSContext* ctx, JSValueConst object, const char* name, TeskUiPoint& member) {
    member = point(ctx, property(ctx, object, name), member);
}

// A number sets both ends. {min: 2} gives 2 to 2, because an absent maximum takes the minimum,
// while {max: 5} keeps the earlier minimum.
void fallbackRange(JSContext* ctx, JSValueConst object, const char* name, TeskUiParticleRange& member) {
    member = range(ctx, property(ctx, object, name), member);
}

// Each edge shape is numbered one above its filled shape, box 2 and 3, ellipse 4 and 5; outlineOf
// depends on that.
std::uint32_t shapeNamed(const std::string& name) {
    if (name == "line") {
        return 1;
    }
    if (name == "box") {
        return 2;
    }
    if (name == "box-edge") {
        return 3;
    }
    if (name == "ellipse" || name == "circle" || name == "disc") {
        return 4;
    }
    return name == "ellipse-edge" || name == "ring" ? 5 : 0;
}

std::uint32_t directionNamed(const std::string& name) {
    if (name == "outward") {
        return 1;
    }
    if (name == "inward") {
        return 2;
    }
    if (name == "tangent-cw" || name == "clockwise") {
        return 3;
    }
    return name == "tangent-ccw" || name == "counter-clockwise" ? 4 : 0;
}

// The edge of a filled box or ellipse.
std::uint32_t outlineOf(std::uint32_t shape) {
    // Lines, edge shapes and 0 pass through, so "edge" on a "box-edge" changes nothing.
    return shape == 2 || shape == 4 ? shape + 1 : shape;
}

void applyArc(JSContext* ctx, const qjs::Value& arc, TeskUiParticleConfig& config) {
    // A bare number is the angle alone; arcStart keeps its value.
    if (JS_IsNumber(arc.get())) {
        config.arcAngle = toFloat(ctx, arc);
        return;
    }
    presentFloat(ctx, arc.get(), "start", config.arcStart);
    presentFloat(ctx, arc.get(), "angle", config.arcAngle);
}

void applyVelocityJitter(JSContext* ctx, const qjs::Value& jitter, TeskUiParticleConfig& config) {
    const std::optional<qjs::Value> min = presentKey(ctx, jitter.get(), "min");
    const std::optional<qjs::Value> max = presentKey(ctx, jitter.get(), "max");
    // Without "min" and "max" the value is an extent to both sides: 3 gives -3 to 3 on both axes.
    // The fallback here is zero, not the earlier jitter, so {x: 2} gives no jitter on y.
    if (!min && !max) {
        const TeskUiPoint p = point(ctx, jitter, TeskUiPoint{0.0f, 0.0f});
        config.velocityJitterMax = p;
        config.velocityJitterMin = TeskUiPoint{-p.x, -p.y};
        return;
    }
    // The minimum is written first because the maximum falls back to it: {min: 1} gives 1 to 1 on
    // both axes.
    config.velocityJitterMin = point(ctx, min.value_or(qjs::Value()), config.velocityJitterMin);
    config.velocityJitterMax = point(ctx, max.value_or(qjs::Value()), config.velocityJitterMin);
}

void applyNoise(JSContext* ctx, const qjs::Value& noise, TeskUiParticleConfig& config) {
    const JSValueConst object = noise.get();
    // Giving the "noise" key at all turns noise on; only a falsy "enabled" turns it off, and the
    // other settings are still read then.
    config.noiseEnabled = 1;
    if (auto enabled = presentKey(ctx, object, "enabled")) {
        config.noiseEnabled = isTruthy(ctx, *enabled) ? 1 : 0;
    }
    presentUnsigned(ctx, object, "seed", config.noiseSeed);
    presentPoint(ctx, object, "strength", config.noiseStrength);
    presentFloat(ctx, object, "frequency", config.noiseFrequency);
    presentFloat(ctx, object, "scrollSpeed", config.noiseScrollSpeed);
    presentUnsigned(ctx, object, "octaves", config.noiseOctaves);
    if (auto overLifetime = presentKey(ctx, object, "strengthOverLifetime")) {
        config.noiseStrengthOverLifetime = value(ctx, *overLifetime);
    }
    presentPoint(ctx, object, "positionAmount", config.noisePositionAmount);
    presentFloat(ctx, object, "rotationAmount", config.noiseRotationAmount);
    presentFloat(ctx, object, "sizeAmount", config.noiseSizeAmount);
}

// One curve key of a list element: time when present, else `evenTime`.
TeskUiParticleCurveKey curveKey(JSContext* ctx, const qjs::Value& element, float evenTime) {
    // A key without "value" counts as 0, so it still takes a place in the curve.
    const std::optional<qjs::Value> time = presentKey(ctx, element.get(), "time");
    const std::optional<qjs::Value> keyValue = presentKey(ctx, element.get(), "value");
    return TeskUiParticleCurveKey{time ? toFloat(ctx, *time) : evenTime,
                                  keyValue ? toFloat(ctx, *keyValue) : 0.0f};
}

} // namespace

// 0, false and empty text are present, unlike under isTruthy, so a "rate" of 0 takes effect.
bool isPresent(const qjs::Value& value) {
    return !JS_IsUndefined(value.get()) && !JS_IsNull(value.get());
}

std::optional<qjs::Value> presentKey(JSContext* ctx, JSValueConst object, const char* name) {
    // A null or undefined list element has no keys, rather than a TypeError.
    if (JS_IsUndefined(object) || JS_IsNull(object)) {
        return std::nullopt;
    }
    qjs::Value given = property(ctx, object, name);
    if (!isPresent(given)) {
        return std::nullopt;
    }
    return given;
}

std::uint32_t toUnsigned(JSContext* ctx, const qjs::Value& value) {
    // -1 becomes 4294967295.
    return static_cast<std::uint32_t>(toInt32(ctx, value));
}

std::uint32_t keyListLength(JSContext* ctx, const qjs::Value& list) {
    const int32_t length = toInt32(ctx, property(ctx, list.get(), "length"));
    return length > 0 ? static_cast<std::uint32_t>(length) : 0;
}

qjs::Value firstPresent(JSContext* ctx, const qjs::Value& object, const char* first, const char* second,
                        const qjs::Value& fallback) {
    // `second` is not looked at when `first` is present, so "minCurve" wins over "min".
    if (auto given = presentKey(ctx, object.get(), first)) {
        return *given;
    }
    return presentKey(ctx, object.get(), second).value_or(fallback);
}

// `fallback` is a copy that doubles as the result: given keys overwrite its x or y and the rest
// passes through.
TeskUiPoint point(JSContext* ctx, const qjs::Value& value, TeskUiPoint fallback) {
    if (JS_IsNumber(value.get())) {
        const float n = toFloat(ctx, value);
        return TeskUiPoint{n, n};
    }
    if (!isPresent(value)) {
        return fallback;
    }
    presentFloat(ctx, value.get(), "x", fallback.x);
    presentFloat(ctx, value.get(), "y", fallback.y);
    return fallback;
}

// Returns how many keys were written; entries of `keys` from that count on are left alone. A
// number becomes a constant curve, the same value at times 0 and 1.
std::uint32_t curve(JSContext* ctx, const qjs::Value& value, TeskUiParticleCurveKey (&keys)[4]) {
    if (JS_IsNumber(value.get())) {
        const float n = toFloat(ctx, value);
        keys[0] = {0.0f, n};
        keys[1] = {1.0f, n};
        return 2;
    }
    if (!isPresent(value)) {
        return 0;
    }
    // An array is the list itself: its "keys" is the Array method.
    const qjs::Value list = isArray(ctx, value) ? value : presentKey(ctx, value.get(), "keys").value_or(value);
    // An object without "keys" stands for itself in `list`, is no array and so ends here with no
    // keys.
    if (!isArray(ctx, list)) {
        return 0;
    }
    // `keys` holds four entries, so later elements are dropped.
    const std::uint32_t count = std::min<std::uint32_t>(keyListLength(ctx, list), 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Spacing follows the capped count: four keys default to times 0, 1/3, 2/3 and 1. A single
        // key gets 0, which avoids dividing 0 by 0.
        const float evenTime = count == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(count - 1);
        keys[i] = curveKey(ctx, elementOf(ctx, list.get(), i), evenTime);
    }
    return count;
}

TeskUiParticleValue value(JSContext* ctx, const qjs::Value& given) {
    TeskUiParticleValue result{};
    if (!isPresent(given)) {
        return result;
    }
    // A number or an array serves as both ends.
    qjs::Value minimum = given;
    qjs::Value maximum = given;
    if (!JS_IsNumber(given.get()) && !isArray(ctx, given)) {
        // `source` stands in for an end that is not given: {curve: c, max: 2} runs from c to 2.
        // With {min: 1} alone the maximum falls back to the object itself, which has no keys, and
        // `enabled` becomes 0.
        const qjs::Value source = presentKey(ctx, given.get(), "curve").value_or(given);
        minimum = firstPresent(ctx, given, "minCurve", "min", source);
        maximum = firstPresent(ctx, given, "maxCurve", "max", source);
    }
    result.minimumKeyCount = curve(ctx, minimum, result.minimumKeys);
    result.maximumKeyCount = curve(ctx, maximum, result.maximumKeys);
    result.enabled = result.minimumKeyCount != 0 && result.maximumKeyCount != 0 ? 1 : 0;
    return result;
}

void applyMain(JSContext* ctx, const qjs::Value& module, TeskUiParticleConfig& config) {
    presentUnsigned(ctx, module.get(), "seed", config.seed);
    fallbackRange(ctx, module.get(), "lifetime", config.lifetime);
}

void applyEmission(JSContext* ctx, const qjs::Value& module, TeskUiParticleConfig& config) {
    presentFloat(ctx, module.get(), "rate", config.rate);
}

void applyShape(JSContext* ctx, const qjs::Value& module, TeskUiParticleConfig& config) {
    const JSValueConst shape = module.get();
    if (auto type = presentKey(ctx, shape, "type")) {
        config.shapeType = shapeNamed(toText(ctx, *type));
    }
    // Comes after "type" because it converts the shape stored by then; without "type" it acts on
    // the shape the configuration already had.
    if (auto edge = presentKey(ctx, shape, "edge"); edge && isTruthy(ctx, *edge)) {
        config.shapeType = outlineOf(config.shapeType);
    }
    if (auto direction = presentKey(ctx, shape, "direction")) {
        config.directionMode = directionNamed(toText(ctx, *direction));
    }
    fallbackPoint(ctx, shape, "vector", config.direction);
    presentFloat(ctx, shape, "coneAngle", config.coneAngle);
    fallbackPoint(ctx, shape, "offset", config.shapeOffset);
    fallbackPoint(ctx, shape, "size", config.shapeSize);
    // Writes the same member as "size", so it must come second to win: size {x: 4, y: 6} with
    // radius {x: 9} gives 9, 6.
    presentPoint(ctx, shape, "radius", config.shapeSize);
    fallbackPoint(ctx, shape, "positionJitter", config.positionJitter);
    presentFloat(ctx, shape, "innerRadius", config.innerRadius);
    if (auto arc = presentKey(ctx, shape, "arc")) {
        applyArc(ctx, *arc, config);
    }
}

void applyMotion(JSContext* ctx, const qjs::Value& module, TeskUiParticleConfig& config) {
    const JSValueConst motion = module.get();
    fallbackRange(ctx, motion, "speed", config.speed);
    // "force" is read only when "acceleration" is absent; the two are never added.
    if (auto acceleration = presentKey(ctx, motion, "acceleration")) {
        config.acceleration = point(ctx, *acceleration, config.acceleration);
    } else {
        presentPoint(ctx, motion, "force", config.acceleration);
    }
    if (auto jitter = presentKey(ctx, motion, "velocityJitter")) {
        applyVelocityJitter(ctx, *jitter, config);
    }
    if (auto drag = presentKey(ctx, motion, "drag")) {
        // Replaces the whole record, so a malformed "drag" leaves it disabled instead of keeping
        // the earlier curve.
        config.dragOverLifetime = value(ctx, *drag);
    }
    if (auto noise = presentKey(ctx, motion, "noise")) {
        applyNoise(ctx, *noise, config);
    }
}

// applyModules passes the "appearance" module here; rotation has no module of its own.
void applyRotation(JSContext* ctx, const qjs::Value& module, TeskUiParticleConfig& config) {
    fallbackRange(ctx, module.get(), "initialRotation", config.initialRotation);
    fallbackRange(ctx, module.get(), "angularVelocity", config.angularVelocity);
}

} // namespace Vorel::ParticleScriptConfig
