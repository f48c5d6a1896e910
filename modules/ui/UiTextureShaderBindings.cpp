/*
 * Binds the script functions that give elements a texture or a shader, clear them again, and set
 * shader parameters. A shader definition is checked and copied into a ShaderDefinition before the
 * native call is prepared, so a malformed one throws and never reaches the native side. Two
 * registration functions are exported: one for textures and shaders, one for the parameters of a
 * window or of a single element.
 */
#include "modules/ui/OptionValues.h"
#include "modules/ui/ShaderVectorReaders.h"
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiNativeCalls.h"

#include <string>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Scripting;

constexpr const char* invalidShaderDefinition = "Invalid shader definition";

// What setShader needs from the script object, held as owned strings so that it can outlive the
// script value. `blend` is the number readBlendMode gives, 0 by default.
struct ShaderDefinition {
    std::string vertexPath;
    std::string fragmentPath;
    int blend = 0;
};

// A missing or falsy property gives an empty string instead of an error. The caller is left to
// refuse it, so both paths are judged in one place.
std::string shaderPath(JSContext* ctx, JSValueConst definition, const char* key) {
    const auto path = truthyObjectProperty(ctx, definition, key);
    return path ? qjs::Convert<std::string>::fromJs(ctx, path->get()) : std::string();
}

// "blend" when truthy, else "blendMode"; an unknown name gives 0.
ShaderDefinition readShaderDefinition(JSContext* ctx, JSValueConst given) {
    // Refuses falsy values such as null, undefined or 0 before any property is read from them.
    if (!qjs::Convert<bool>::fromJs(ctx, given)) {
        throwRangeError(ctx, invalidShaderDefinition);
    }
    ShaderDefinition definition;
    definition.vertexPath = shaderPath(ctx, given, "vert");
    definition.fragmentPath = shaderPath(ctx, given, "frag");
    // Both paths are required: {vert: "a.vert"} alone leaves the fragment path empty and throws
    // the same error as a missing definition.
    if (definition.vertexPath.empty() || definition.fragmentPath.empty()) {
        throwRangeError(ctx, invalidShaderDefinition);
    }
    const auto blend = truthyObjectProperty(ctx, given, "blend");
    // A falsy "blend" counts as absent, so {blend: 0, blendMode: 2} takes its mode from
    // "blendMode". With neither present the value is undefined and readBlendMode returns its
    // fallback, 0.
    const qjs::Value mode =
        blend ? *blend : qjs::Value::checked(ctx, JS_GetPropertyStr(ctx, given, "blendMode"));
    definition.blend = readBlendMode(ctx, mode.get(), 0);
    return definition;
}

// Serves both clearTexture and clearShader. The pointer's type is taken from the shader function,
// so the two must keep the same signature.
void addClearer(Scripting& runtime, qjs::Module& module, const char* name,
                decltype(&tesk_ui_clear_shader) UiNativeCalls::*clear) {
    addUiFunction<uint32_t, int32_t>(
        runtime, module, name, [clear](uint32_t window, int32_t element) {
            return [=]() { return booleanResult((uiNative().*clear)(window, element)); };
        });
}

} // namespace

namespace Module::UserInterfaceInternal {

void addTextureShaderBindings(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, std::string>(
        runtime, module, "setTexture", [](uint32_t window, int32_t element, std::string path) {
            return [=]() {
                return checkedResult(uiNative().setTexture(window, element, path.c_str()), window,
                                     "UI.setTexture failed: text renderables manage font atlas "
                                     "textures internally, or the texture path is invalid");
            };
        });
    addClearer(runtime, module, "clearTexture", &UiNativeCalls::clearTexture);
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setShader",
        [](uint32_t window, int32_t element, const qjs::Value& given) {
            // The work captures the whole definition by copy, which keeps both path strings alive
            // while the native call reads them through c_str().
            const ShaderDefinition shader = readShaderDefinition(given.context(), given.get());
            return [=]() {
                return checkedResult(
                    uiNative().setShaderPaths(window, element, shader.vertexPath.c_str(),
                                              shader.fragmentPath.c_str(), shader.blend),
                    window, invalidShaderDefinition);
            };
        });
    addClearer(runtime, module, "clearShader", &UiNativeCalls::clearShader);
}

void addShaderParamsBindings(Scripting& runtime, qjs::Module& module) {
    // Applies to the whole window, so there is no element argument and the outcome is a plain
    // boolean.
    addUiFunction<uint32_t, qjs::Value>(
        runtime, module, "setShaderParams", [](uint32_t window, const qjs::Value& params) {
            // Both vectors are read before the work is made, so an error thrown while reading "v1"
            // leaves the parameters as they were; "v0" is never applied alone.
            const TeskUiVec4 first = readShaderParameter(params.context(), params.get(), "v0");
            const TeskUiVec4 second = readShaderParameter(params.context(), params.get(), "v1");
            return
                [=]() { return booleanResult(uiNative().setShaderParams(window, first, second)); };
        });
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setElementShaderParams",
        [](uint32_t window, int32_t element, const qjs::Value& params) {
            const TeskUiVec4 first = readShaderParameter(params.context(), params.get(), "v0");
            const TeskUiVec4 second = readShaderParameter(params.context(), params.get(), "v1");
            return [=]() {
                // Unlike the window form, this one addresses an element and so reports a refusal
                // with a message of its own.
                return checkedResult(
                    uiNative().setElementShaderParams(window, element, first, second), window,
                    "Invalid element for setElementShaderParams");
            };
        });
}

} // namespace Module::UserInterfaceInternal
