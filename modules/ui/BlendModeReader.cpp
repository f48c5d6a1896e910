/*
 * Reads a blend mode given by a script as either a number or a name. Numbers are converted
 * directly, while strings are reduced to a plain lower-case form and looked up in a table where
 * several spellings share one mode. Unknown names and other types give the caller's fallback.
 */
#include "modules/ui/ValueReaders.h"
#include "scripting/qjs/Value.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Names after removing '-', '_' and blanks and lower-casing.
constexpr std::array<std::pair<std::string_view, int>, 11> blendModeNames{{
    {"premultiplied", 0},
    {"premul", 0},
    {"alphapremul", 0},
    {"premultipliedalpha", 0},
    {"opaque", 1},
    {"none", 1},
    {"additive", 2},
    {"add", 2},
    {"straight", 3},
    {"alpha", 3},
    {"straightalpha", 3},
}};

bool isCBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "Pre-Multiplied Alpha" becomes "premultipliedalpha", which is mode 0. Only ASCII capitals are
// changed; bytes of other UTF-8 characters are kept as they are.
std::string normalisedName(std::string_view name) {
    std::string normalised;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '-' || c == '_' || isCBlank(byte)) {
            continue;
        }
        normalised.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : c);
    }
    return normalised;
}

int blendModeNamed(JSContext* ctx, JSValueConst value, int fallback) {
    size_t length = 0;
    const char* text = JS_ToCStringLen(ctx, &length, value);
    if (text == nullptr) {
        throw qjs::exception(ctx);
    }
    const std::string name = normalisedName(std::string_view(text, length));
    // The engine's text is released only after normalisedName has built its own copy, and before
    // the loop's early return.
    JS_FreeCString(ctx, text);
    for (const auto& [known, mode] : blendModeNames) {
        if (known == name) {
            return mode;
        }
    }
    return fallback;
}

} // namespace

namespace Module::UserInterfaceInternal {

int readBlendMode(JSContext* ctx, JSValueConst value, int fallback) {
    if (JS_IsNumber(value)) {
        int32_t mode = 0;
        if (JS_ToInt32(ctx, &mode, value) < 0) {
            throw qjs::exception(ctx);
        }
        // Numbers are not checked against the table: 7 is returned as 7, and 2.9 is cut to 2.
        return mode;
    }
    if (JS_IsString(value)) {
        return blendModeNamed(ctx, value, fallback);
    }
    return fallback;
}

} // namespace Module::UserInterfaceInternal
