#pragma once

// Reads the particle description of a "particles" element into its C
// record. The reader is lenient: absent keys leave members unchanged,
// unknown names select 0, malformed curves and colours give no keys, and
// numbers pass unclamped (the emitter validates them). Only a failure of the
// script engine stops it: qjs::exception with the engine's exception pending.
// Script thread only.

#include "modules/ui/DescriptionValues.h"
#include "native/tesk_ui.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace Vorel::ParticleScriptConfig {

// Neither undefined nor null.
bool isPresent(const qjs::Value& value);
// The key's value when present; none for a null or undefined object.
std::optional<qjs::Value> presentKey(JSContext* ctx, JSValueConst object, const char* name);
// ToInt32, keeping the 32 bits as unsigned.
std::uint32_t toUnsigned(JSContext* ctx, const qjs::Value& value);
// The length of a key list, negative lengths counting as empty.
std::uint32_t keyListLength(JSContext* ctx, const qjs::Value& list);

TeskUiPoint point(JSContext* ctx, const qjs::Value& value, TeskUiPoint fallback);
std::uint32_t curve(JSContext* ctx, const qjs::Value& value, TeskUiParticleCurveKey (&keys)[4]);
TeskUiParticleValue value(JSContext* ctx, const qjs::Value& value);

template <typename Range>
Range range(JSContext* ctx, const qjs::Value& value, Range fallback) {
    using Module::UserInterfaceInternal::toFloat;
    if (JS_IsNumber(value.get())) {
        const float n = toFloat(ctx, value);
        return Range{n, n};
    }
    if (!isPresent(value)) {
        return fallback;
    }
    Range result = fallback;
    if (auto min = presentKey(ctx, value.get(), "min")) {
        result.min = toFloat(ctx, *min);
    }
    const std::optional<qjs::Value> max = presentKey(ctx, value.get(), "max");
    result.max = max ? toFloat(ctx, *max) : result.min;
    return result;
}

// The first present of an element's "colour", "color" and "value", read by
// the colour reader.
template <typename ColourReader>
bool keyColour(JSContext* ctx, const qjs::Value& element, ColourReader& readColour, TeskUiVec4& colour) {
    for (const char* name : {"colour", "color", "value"}) {
        if (auto given = presentKey(ctx, element.get(), name)) {
            return readColour(ctx, given->get(), colour);
        }
    }
    return false;
}

template <typename ColourReader>
std::uint32_t gradient(JSContext* ctx, const qjs::Value& value, TeskUiParticleGradientKey (&keys)[4],
                       ColourReader& readColour) {
    using Module::UserInterfaceInternal::elementOf;
    using Module::UserInterfaceInternal::toFloat;
    if (!isPresent(value)) {
        return 0;
    }
    if (!Module::UserInterfaceInternal::isArray(ctx, value)) {
        TeskUiVec4 colour{};
        if (!readColour(ctx, value.get(), colour)) {
            return 0;
        }
        keys[0] = {0.0f, colour};
        keys[1] = {1.0f, colour};
        return 2;
    }
    const std::uint32_t length = std::min<std::uint32_t>(keyListLength(ctx, value), 4);
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const qjs::Value element = elementOf(ctx, value.get(), i);
        TeskUiVec4 colour{};
        if (!keyColour(ctx, element, readColour, colour)) {
            continue;
        }
        const float evenTime = length == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(length - 1);
        const std::optional<qjs::Value> time = presentKey(ctx, element.get(), "time");
        keys[written++] = {time ? toFloat(ctx, *time) : evenTime, colour};
    }
    return written;
}

// The first present of the keys, else `fallback`.
qjs::Value firstPresent(JSContext* ctx, const qjs::Value& object, const char* first, const char* second,
                        const qjs::Value& fallback);

template <typename ColourReader>
TeskUiParticleGradient colourGradient(JSContext* ctx, const qjs::Value& value, ColourReader& readColour) {
    TeskUiParticleGradient result{};
    if (!isPresent(value)) {
        return result;
    }
    qjs::Value minimum = value;
    qjs::Value maximum = value;
    if (!Module::UserInterfaceInternal::isArray(ctx, value)) {
        const qjs::Value source = presentKey(ctx, value.get(), "gradient").value_or(value);
        minimum = firstPresent(ctx, value, "minGradient", "min", source);
        maximum = firstPresent(ctx, value, "maxGradient", "max", source);
    }
    result.minimumKeyCount = gradient(ctx, minimum, result.minimumKeys, readColour);
    result.maximumKeyCount = gradient(ctx, maximum, result.maximumKeys, readColour);
    result.enabled = result.minimumKeyCount != 0 && result.maximumKeyCount != 0 ? 1 : 0;
    return result;
}

// The modules that do not read colours.
void applyMain(JSContext* ctx, const qjs::Value& module, TeskUiParticleConfig& config);
void applyEmission(JSContext* ctx, const qjs::Value& module, TeskUiParticleConfig& config);
void applyShape(JSContext* ctx, const qjs::Value& module, TeskUiParticleConfig& config);
void applyMotion(JSContext* ctx, const qjs::Value& module, TeskUiParticleConfig& config);
void applyRotation(JSContext* ctx, const qjs::Value& module, TeskUiParticleConfig& config);

// Updates `config` from the modules "main", "emission", "shape", "motion"
// and "appearance" of the configuration object, in that order.
template <typename ColourReader>
void applyModules(JSContext* ctx, TeskUiParticleConfig& config, const qjs::Value& object, ColourReader readColour) {
    const auto module = [&](const char* name) { return presentKey(ctx, object.get(), name); };
    if (auto main = module("main")) {
        applyMain(ctx, *main, config);
    }
    if (auto emission = module("emission")) {
        applyEmission(ctx, *emission, config);
    }
    if (auto shape = module("shape")) {
        applyShape(ctx, *shape, config);
    }
    if (auto motion = module("motion")) {
        applyMotion(ctx, *motion, config);
    }
    if (auto appearance = module("appearance")) {
        if (auto size = presentKey(ctx, appearance->get(), "size")) {
            config.sizeOverLifetime = value(ctx, *size);
        }
        if (auto colour = presentKey(ctx, appearance->get(), "colour")) {
            config.colourOverLifetime = colourGradient(ctx, *colour, readColour);
        } else if (auto color = presentKey(ctx, appearance->get(), "color")) {
            config.colourOverLifetime = colourGradient(ctx, *color, readColour);
        }
        applyRotation(ctx, *appearance, config);
    }
}

} // namespace Vorel::ParticleScriptConfig
