/*
 * Converts a script's array of animation key frames into flat records for the C layer.
 * parseAnimationFrames checks the array and its length, then readFrame fills one record per
 * element with a small reader for each kind of key. Records start zeroed, and a reader sets a
 * key's `has` flag only when it accepts the value, so the flags tell a missing key from one given
 * as zero. Engine errors leave as qjs::exception and abandon the frames read so far.
 */
#include "modules/ui/AnimationFrameReader.h"

#include "modules/ui/DescriptionValues.h"
#include "modules/ui/OptionValues.h"
#include "modules/ui/ShaderVectorReaders.h"
#include "modules/ui/ValueReaders.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

constexpr std::array<const char*, 12> easingNames{
    "inQuad",  "outQuad",  "inOutQuad",  "inCubic", "outCubic", "inOutCubic",
    "inQuart", "outQuart", "inOutQuart", "inQuint", "outQuint", "inOutQuint"};

constexpr std::array<const char*, 10> noiseKindNames{
    "value",          "valueFractal", "perlin",     "perlinFractal", "simplex",
    "simplexFractal", "cellular",     "whiteNoise", "cubic",         "cubicFractal"};
// Must stay the position of "perlin" in noiseKindNames, as it is the fallback for a missing or
// unknown type.
constexpr uint32_t perlinNoise = 2;

// Far more keys than an animation needs.
constexpr uint32_t maxAnimationKeys = 65536;

// The number of the exact name in `names`, or `otherwise`.
template <size_t Count>
int indexOfName(const std::string& name, const std::array<const char*, Count>& names,
                int otherwise) {
    // The comparison is between std::string and a C string, so it compares characters and is
    // case-sensitive.
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? otherwise : static_cast<int>(found - names.begin());
}

int32_t readEase(JSContext* ctx, const qjs::Value& ease) {
    if (ease.isString()) {
        // Adding 1 keeps 0 free for "no named easing": "inQuad" at position 0 gives 1,
        // "inOutQuint" at position 11 gives 12, and an unknown name gives -1 + 1 = 0. The order of
        // easingNames therefore fixes the numbers.
        return indexOfName(qjs::Convert<std::string>::fromJs(ctx, ease.get()), easingNames, -1) + 1;
    }
    if (JS_IsNumber(ease.get())) {
        // A number is taken as the easing number itself, with no range check.
        return qjs::Convert<int32_t>::fromJs(ctx, ease.get());
    }
    return 0;
}

// When no value is found, neither `has` nor `point` is touched, so the record keeps its zeroes.
void readPointKey(JSContext* ctx, JSValueConst frame, const char* key, int32_t& has,
                  TeskUiPoint& point) {
    if (const auto value = truthyObjectProperty(ctx, frame, key)) {
        const Point read = qjs::Convert<Point>::fromJs(ctx, value->get());
        point = {read.x, read.y};
        has = 1;
    }
}

void readNumberKey(JSContext* ctx, JSValueConst frame, const char* key, int32_t& has,
                   float& number) {
    const qjs::Value value = optionProperty(ctx, frame, key);
    // Tests the type and not truthiness, so a rotation or opacity of 0 counts as given. A numeric
    // string such as "1" is ignored.
    if (JS_IsNumber(value.get())) {
        number = qjs::Convert<float>::fromJs(ctx, value.get());
        has = 1;
    }
}

void readColourKey(JSContext* ctx, JSValueConst frame, TeskUiAnimationFrame& record) {
    qjs::Value colour = optionProperty(ctx, frame, "colour");
    // "colour" wins when it is truthy; otherwise "color" is read, so the second spelling has no
    // effect beside a usable first one.
    if (!qjs::Convert<bool>::fromJs(ctx, colour.get())) {
        colour = optionProperty(ctx, frame, "color");
    }
    record.hasColour = readColour(ctx, colour.get(), record.colour) ? 1 : 0;
}

void readShaderParamsKey(JSContext* ctx, JSValueConst frame, TeskUiAnimationFrame& record) {
    const auto params = truthyObjectProperty(ctx, frame, "shaderParams");
    if (!params) {
        return;
    }
    // Set as soon as the parameters are found, even if neither vector is given; the vectors then
    // stay zero.
    record.hasShaderParams = 1;
    const std::pair<const char*, TeskUiVec4*> named[] = {{"v0", &record.shaderParam0},
                                                         {"v1", &record.shaderParam1}};
    for (const auto& [name, vector] : named) {
        const qjs::Value entry = optionProperty(ctx, params->get(), name);
        if (qjs::Convert<bool>::fromJs(ctx, entry.get()) || JS_IsArray(ctx, entry.get()) > 0) {
            readShaderVector(ctx, entry.get(), *vector);
        }
    }
    // Also accepts the array form, where element 0 goes to shaderParam0 and element 1 to
    // shaderParam1. It runs after the named form, and elements past the second are not read.
    if (JS_IsArray(ctx, params->get()) > 0) {
        for (uint32_t index = 0; index < 2; ++index) {
            const qjs::Value entry =
                qjs::Value::checked(ctx, JS_GetPropertyUint32(ctx, params->get(), index));
            readShaderVector(ctx, entry.get(), *named[index].second);
        }
    }
}

// The default applies when truthyObjectProperty yields nothing. Any other value is converted
// without a type check first.
template <typename Number>
Number noiseNumber(JSContext* ctx, JSValueConst noise, const char* key, Number otherwise) {
    const auto value = truthyObjectProperty(ctx, noise, key);
    return value ? qjs::Convert<Number>::fromJs(ctx, value->get()) : otherwise;
}

TeskUiPoint noisePoint(JSContext* ctx, JSValueConst noise, const char* key, TeskUiPoint otherwise) {
    const auto value = truthyObjectProperty(ctx, noise, key);
    if (!value) {
        return otherwise;
    }
    const Point read = qjs::Convert<Point>::fromJs(ctx, value->get());
    return {read.x, read.y};
}

void readNoiseKey(JSContext* ctx, JSValueConst frame, TeskUiAnimationFrame& record) {
    const auto noise = truthyObjectProperty(ctx, frame, "noise");
    if (!noise) {
        return;
    }
    const JSValueConst given = noise->get();
    record.hasNoise = 1;
    const auto type = truthyObjectProperty(ctx, given, "type");
    // The position in noiseKindNames is the stored number: "simplex" gives 4, while an unknown
    // name gives 2, the same as no type at all.
    record.noiseType =
        type
            ? static_cast<uint32_t>(indexOfName(qjs::Convert<std::string>::fromJs(ctx, type->get()),
                                                noiseKindNames, perlinNoise))
            : perlinNoise;
    record.noiseSeed = noiseNumber<int32_t>(ctx, given, "seed", 1337);
    record.noiseTimeScale = noisePoint(ctx, given, "timeScale", {1.0f, 1.0f});
    record.noiseOctaves = noiseNumber<float>(ctx, given, "octaves", 4.0f);
    record.noiseFrequency = noiseNumber<float>(ctx, given, "frequency", 1.0f);
    // The empty braces make the default point (0, 0), unlike timeScale, which defaults to (1, 1).
    record.noisePosition = noisePoint(ctx, given, "position", {});
    record.noiseScale = noisePoint(ctx, given, "scale", {});
    record.noiseRotation = noiseNumber<float>(ctx, given, "rotation", 0.0f);
}

// Properties are read in the order written here, which a script with getters can observe.
TeskUiAnimationFrame readFrame(JSContext* ctx, JSValueConst frame) {
    TeskUiAnimationFrame record{};
    record.ease = readEase(ctx, optionProperty(ctx, frame, "ease"));
    readPointKey(ctx, frame, "scale", record.hasScale, record.scale);
    readPointKey(ctx, frame, "position", record.hasPosition, record.position);
    readPointKey(ctx, frame, "origin", record.hasOrigin, record.origin);
    readNumberKey(ctx, frame, "rotation", record.hasRotation, record.rotation);
    readColourKey(ctx, frame, record);
    readNumberKey(ctx, frame, "opacity", record.hasOpacity, record.opacity);
    readNumberKey(ctx, frame, "circleStart", record.hasCircleStart, record.circleStart);
    record.looping = qjs::Convert<bool>::fromJs(ctx, optionProperty(ctx, frame, "looping").get());
    readShaderParamsKey(ctx, frame, record);
    readNoiseKey(ctx, frame, record);
    record.time = qjs::Convert<double>::fromJs(ctx, optionProperty(ctx, frame, "time").get());
    return record;
}

} // namespace

namespace Module::UserInterfaceInternal {

std::vector<TeskUiAnimationFrame> parseAnimationFrames(JSContext* ctx, JSValueConst value) {
    std::vector<TeskUiAnimationFrame> frames;
    const int isArray = JS_IsArray(ctx, value);
    // A negative result means the check itself failed and left an exception pending, as with a
    // revoked proxy; that is different from a value that is not an array.
    if (isArray < 0) {
        throw qjs::exception(ctx);
    }
    if (!isArray) {
        return frames;
    }
    uint32_t count = 0;
    try {
        count = boundedLength(ctx, value, maxAnimationKeys, "animation has more than 65536 keys");
    } catch (const std::out_of_range& refusal) {
        // The length refusal arrives as a C++ exception, which the engine knows nothing of, so it
        // is raised again as a pending RangeError before qjs::exception is thrown. Passing the
        // text through "%s" keeps it from being read as a format.
        JS_ThrowRangeError(ctx, "%s", refusal.what());
        throw qjs::exception(ctx);
    }
    // Reserving is done only after the length check, so a script cannot request more than 65536
    // records.
    frames.reserve(count);
    // The length is taken once, so elements that a getter appends during the loop are not read.
    for (uint32_t index = 0; index < count; ++index) {
        const qjs::Value frame = qjs::Value::checked(ctx, JS_GetPropertyUint32(ctx, value, index));
        frames.push_back(readFrame(ctx, frame.get()));
    }
    return frames;
}

} // namespace Module::UserInterfaceInternal
