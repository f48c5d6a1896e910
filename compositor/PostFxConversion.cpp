/*
 * Converts the C structs of a post-effect setup into the engine's types, from the config down
 * through its passes to each parameter's value. Null arrays and strings are taken as empty, so a
 * caller may leave them unset.
 */
#include "compositor/PostFxConversion.h"

#include <string>

namespace TeskInternal {

namespace {

// Building a std::string from a null pointer is undefined, hence the test.
std::string textOf(const char* text) {
    return text ? std::string(text) : std::string();
}

} // namespace

Vorel::PostFxParamValue cParamToEngine(const TeskPostFxParam& param) {
    const float* v = param.value.asVec;
    // The type decides which member is read: type 4, for instance, takes the first three floats of
    // asVec.
    switch (param.type) {
    case 0:
        return param.value.asFloat;
    case 1:
        return param.value.asInt;
    case 2:
        return param.value.asBool;
    case 3:
        return glm::vec2(v[0], v[1]);
    case 4:
        return glm::vec3(v[0], v[1], v[2]);
    case 5:
        return glm::vec4(v[0], v[1], v[2], v[3]);
    default:
        return 0.0f;
    }
}

Vorel::PostFxParams cParamsToEngine(const TeskPostFxParam* params, std::int32_t count) {
    Vorel::PostFxParams converted;
    for (std::int32_t i = 0; params != nullptr && i < count; ++i) {
        // An entry without a name has no key to be stored under.
        if (params[i].name != nullptr) {
            converted.insert_or_assign(params[i].name, cParamToEngine(params[i]));
        }
    }
    return converted;
}

Vorel::PostFxConfig cConfigToEngine(const TeskPostFxConfig& config) {
    Vorel::PostFxConfig converted;
    converted.enabled = config.enabled;
    for (std::int32_t i = 0; config.passes != nullptr && i < config.passCount; ++i) {
        const TeskPostFxPass& pass = config.passes[i];
        Vorel::PostFxPass& engine = converted.passes.emplace_back();
        engine.id = textOf(pass.id);
        engine.enabled = pass.enabled;
        engine.vert = textOf(pass.vert);
        engine.frag = textOf(pass.frag);
        // Every non-zero mode becomes 1, so 2 and 7 both give 1.
        engine.uiMode = pass.mode == 0 ? 0 : 1;
        engine.params = cParamsToEngine(pass.params, pass.paramCount);
    }
    return converted;
}

} // namespace TeskInternal
