/*
 * Turns a script value into a colour of four floats. The type of the value picks the path: arrays
 * are taken as they stand, strings are parsed as hex digits, and other objects are read by their
 * r, g, b and a properties. A value that holds no readable colour gives false, while an exception
 * raised by the engine is passed on as qjs::exception. The output is assigned only after all
 * components are known, so in both cases it keeps its old content.
 */
#include "modules/ui/ValueReaders.h"
#include "scripting/qjs/Context.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace {

double toNumber(JSContext* ctx, JSValueConst value) {
    double number = 0.0;
    if (JS_ToFloat64(ctx, &number, value) < 0) {
        throw qjs::exception(ctx);
    }
    return number;
}

double arrayElement(JSContext* ctx, JSValueConst array, uint32_t index) {
    const qjs::Value element = qjs::Value::checked(ctx, JS_GetPropertyUint32(ctx, array, index));
    return toNumber(ctx, element.get());
}

// Arrays are taken unscaled and unclamped.
bool readColourArray(JSContext* ctx, JSValueConst array, TeskUiVec4& colour) {
    const qjs::Value lengthValue =
        qjs::namedProperty(ctx, array, "length");
    int32_t length = 0;
    if (JS_ToInt32(ctx, &length, lengthValue.get()) < 0) {
        throw qjs::exception(ctx);
    }
    // A missing length converts to 0 and is refused here along with the short lists. Entries past
    // the fourth are never read.
    if (length < 3) {
        return false;
    }
    const double r = arrayElement(ctx, array, 0);
    const double g = arrayElement(ctx, array, 1);
    const double b = arrayElement(ctx, array, 2);
    const double a = length == 3 ? 1.0 : arrayElement(ctx, array, 3);
    colour = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
              static_cast<float>(a)};
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Needs non-empty text, since front() on an empty view is undefined; readColourHex tests for that
// after trimming. A bare "#" comes out empty and then fails the length test there.
std::string_view withoutHexPrefix(std::string_view text) {
    if (text.front() == '#') {
        return text.substr(1);
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return text.substr(2);
    }
    return text;
}

int hexDigit(char digit) {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

// Short forms double every digit: "f0a" reads as "ff00aa".
bool readColourHex(std::string_view text, TeskUiVec4& colour) {
    text = trimBlanks(text);
    if (text.empty()) {
        return false;
    }
    text = withoutHexPrefix(text);
    const bool shortForm = text.size() == 3 || text.size() == 4;
    if (!shortForm && text.size() != 6 && text.size() != 8) {
        return false;
    }
    // Has to come before the loop below, which uses the result of hexDigit without looking for -1.
    if (!std::all_of(text.begin(), text.end(), [](char digit) { return hexDigit(digit) >= 0; })) {
        return false;
    }
    const size_t channels = shortForm ? text.size() : text.size() / 2;
    // Alpha starts at 255, so forms with three or six digits are opaque. "#f0a" gives the bytes
    // 255, 0, 170 and 255, which become 1, 0, about 0.667 and 1.
    float bytes[4] = {0.0f, 0.0f, 0.0f, 255.0f};
    for (size_t channel = 0; channel < channels; ++channel) {
        const int high = hexDigit(text[shortForm ? channel : channel * 2]);
        const int low = shortForm ? high : hexDigit(text[channel * 2 + 1]);
        bytes[channel] = static_cast<float>(high * 16 + low);
    }
    colour = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
    return true;
}

bool readColourString(JSContext* ctx, JSValueConst value, TeskUiVec4& colour) {
    size_t length = 0;
    const char* text = JS_ToCStringLen(ctx, &length, value);
    if (text == nullptr) {
        throw qjs::exception(ctx);
    }
    // With the text copied, the engine's string can be released before parsing, whatever the parse
    // returns. The explicit length keeps embedded NUL characters, which the digit test then
    // refuses.
    const std::string copy(text, length);
    JS_FreeCString(ctx, text);
    return readColourHex(copy, colour);
}

float clampUnit(float component) {
    if (component < 0.0f)
        return 0.0f;
    if (component > 1.0f)
        return 1.0f;
    return component;
}

// Components above 1 anywhere mean the whole colour is given in 0..255.
bool readColourObject(JSContext* ctx, JSValueConst object, TeskUiVec4& colour) {
    const qjs::Value r = qjs::namedProperty(ctx, object, "r");
    const qjs::Value g = qjs::namedProperty(ctx, object, "g");
    const qjs::Value b = qjs::namedProperty(ctx, object, "b");
    const qjs::Value a = qjs::namedProperty(ctx, object, "a");
    // JS_IsNumber does not convert, so a component given as the string "255" is refused here,
    // although the array path would convert it.
    if (!JS_IsNumber(r.get()) || !JS_IsNumber(g.get()) || !JS_IsNumber(b.get())) {
        return false;
    }
    const bool alphaGiven = JS_IsNumber(a.get());
    float components[4] = {static_cast<float>(toNumber(ctx, r.get())),
                           static_cast<float>(toNumber(ctx, g.get())),
                           static_cast<float>(toNumber(ctx, b.get())),
                           alphaGiven ? static_cast<float>(toNumber(ctx, a.get())) : 1.0f};
    // A defaulted alpha is left out of the scaling, or its 1 would shrink to 1/255. So {r: 255, g:
    // 128, b: 0} becomes about 1, 0.502, 0 with alpha 1. A given alpha is judged and scaled with
    // the rest.
    const size_t judged = alphaGiven ? 4 : 3;
    if (std::any_of(components, components + judged, [](float c) { return c > 1.0f; })) {
        constexpr float byteScale = 1.0f / 255.0f;
        std::for_each(components, components + judged, [](float& c) { c *= byteScale; });
    }
    colour = {clampUnit(components[0]), clampUnit(components[1]), clampUnit(components[2]),
              clampUnit(components[3])};
    return true;
}

} // namespace

namespace Module::UserInterfaceInternal {

bool readColour(JSContext* ctx, JSValueConst value, TeskUiVec4& colour) {
    const int isArray = JS_IsArray(ctx, value);
    if (isArray < 0) {
        throw qjs::exception(ctx);
    }
    // Arrays are objects to the engine as well, so this test must come before the JS_IsObject one.
    if (isArray) {
        return readColourArray(ctx, value, colour);
    }
    if (JS_IsString(value)) {
        return readColourString(ctx, value, colour);
    }
    if (JS_IsObject(value)) {
        return readColourObject(ctx, value, colour);
    }
    return false;
}

} // namespace Module::UserInterfaceInternal
