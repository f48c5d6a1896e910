/*
 * Turns a layout size written as text into a float or the automatic flag. White space and one sign
 * are consumed by hand, a scanner then measures the decimal number, and only that stretch goes to
 * the conversion, so a trailing unit is ignored.
 */
#include "modules/ui/SizeText.h"

#include "app/FloatNarrowing.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace Module::UserInterfaceInternal {

namespace {

bool isDigit(char c) {
    // The cast matters: std::isdigit is undefined for a negative char.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

size_t skipDigits(std::string_view text, size_t at) {
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    return at;
}

// Length of the decimal number at the front of text: digits with an optional
// fraction and exponent, 0 when there is none.
size_t decimalLength(std::string_view text) {
    // For "12.5e3px" the end moves from 2 to 4 after the fraction and to 6 after the exponent.
    size_t end = skipDigits(text, 0);
    size_t digits = end;
    if (end < text.size() && text[end] == '.') {
        size_t fractionEnd = skipDigits(text, end + 1);
        digits += fractionEnd - end - 1;
        end = fractionEnd;
    }
    // "." has no digit on either side and is refused, while "5." and ".5" pass.
    if (digits == 0) {
        return 0;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        size_t exponentEnd = skipDigits(text, exponent);
        // An "e" without digits after it is not an exponent: "2em" has length 1.
        if (exponentEnd > exponent) {
            end = exponentEnd;
        }
    }
    return end;
}

} // namespace

SizeText readSizeText(std::string_view text) {
    if (text == "auto") {
        return {0.0, true};
    }
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0) {
        ++start;
    }
    bool negative = false;
    // std::from_chars accepts no leading plus, so the sign is taken off here and put back after
    // the conversion.
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
        negative = text[start] == '-';
        ++start;
    }
    std::string_view rest = text.substr(start);
    size_t length = decimalLength(rest);
    double size = 0.0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + length, size);
    const float narrowed = narrowToFloat(negative ? -size : size);
    // "1e39" fits a double but not a float, so only the check on the narrowed value catches it.
    if (length == 0 || error != std::errc() || !std::isfinite(narrowed)) {
        return {};
    }
    return {narrowed, false};
}

} // namespace Module::UserInterfaceInternal
