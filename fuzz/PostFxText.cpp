/*
 * Writes post-processing settings as one line of text, so that two readings can be compared as
 * plain strings. The config overload writes each pass and hands its parameters to the map
 * overload, which hands each value to the variant overload.
 */
#include "PostFxText.h"

#include <bit>
#include <cstdint>
#include <map>
#include <variant>

namespace {

// The bits are printed as an unsigned decimal: 1.0f gives 1065353216. 0.0f and -0.0f, which
// compare equal, give 0 and 2147483648.
std::string floatText(float value) {
    return std::to_string(std::bit_cast<std::uint32_t>(value));
}

template <int Size>
std::string vectorText(const glm::vec<Size, float>& vector) {
    std::string text = "vec" + std::to_string(Size);
    for (int index = 0; index < Size; ++index) {
        text += " " + floatText(vector[index]);
    }
    return text;
}

} // namespace

std::string postFxText(const Vorel::PostFxParamValue& value) {
    return std::visit(
        [](const auto& held) -> std::string {
            using Held = std::decay_t<decltype(held)>;
            // The type name leads, so an int 1 and a float holding the same bits differ. A new
            // alternative that is no glm::vec fails to compile in the last branch.
            if constexpr (std::is_same_v<Held, float>) {
                return "float " + floatText(held);
            } else if constexpr (std::is_same_v<Held, std::int32_t>) {
                return "int " + std::to_string(held);
            } else if constexpr (std::is_same_v<Held, bool>) {
                return held ? "bool true" : "bool false";
            } else {
                return vectorText(held);
            }
        },
        value);
}

std::string postFxText(const Vorel::PostFxParams& params) {
    // Copied into an ordered map, so the text does not depend on the iteration order of params.
    const std::map<std::string, Vorel::PostFxParamValue> sorted(params.begin(), params.end());
    std::string text = "{";
    for (const auto& [name, value] : sorted) {
        text += name + ": " + postFxText(value) + "; ";
    }
    return text + "}";
}

std::string postFxText(const Vorel::PostFxConfig& config) {
    std::string text = config.enabled ? "on [" : "off [";
    for (const Vorel::PostFxPass& pass : config.passes) {
        text += "(" + pass.id + "|" + pass.vert + "|" + pass.frag + "|" +
                std::to_string(pass.uiMode) + (pass.enabled ? "|on " : "|off ") +
                postFxText(pass.params) + ")";
    }
    return text + "]";
}
