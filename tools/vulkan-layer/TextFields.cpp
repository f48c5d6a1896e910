/*
 * Cuts text fields apart and converts them to numbers or bytes, reporting malformed input as false
 * or an empty optional. The views handed back point into the caller's characters, which must
 * outlive them. Neither the split nor the parsers trim, so " 7" fails to parse unless the caller
 * passes it through trimBlanks first.
 */
#include "tools/vulkan-layer/TextFields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <limits>
#include <string>

namespace TeskVulkanLayer {
namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast matters: std::tolower is undefined for a negative char other than EOF.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

} // namespace

std::string_view trimBlanks(std::string_view text) {
    const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool splitAt(std::string_view text, char separator, std::string_view& head,
             std::string_view& tail) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos)
        return false;
    // Splitting "a=b=c" at '=' gives "a" and "b=c"; a separator at the very end gives an empty
    // tail. Without a separator both outputs keep their old values.
    head = text.substr(0, at);
    tail = text.substr(at + 1);
    return true;
}

std::optional<uint64_t> parseDecimal(std::string_view text) {
    uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops quietly at the first character it can't use, so "12x" parses as 12 and only
    // the stop check rejects it.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<uint32_t> parseDecimal32(std::string_view text) {
    const auto value = parseDecimal(text);
    if (!value || *value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}

std::optional<std::array<uint8_t, 16>> parseDeviceUuid(std::string_view text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return c != '-'; });
    const bool allHex =
        std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigitValue(c) >= 0; });
    if (digits.size() != 32 || !allHex)
        return std::nullopt;
    std::array<uint8_t, 16> uuid{};
    // The check above keeps index 2 * i + 1 within 31 and rules out -1 digits; "af" becomes 10 *
    // 16 + 15 = 175.
    for (std::size_t i = 0; i < uuid.size(); ++i)
        uuid[i] = static_cast<uint8_t>(hexDigitValue(digits[2 * i]) * 16 +
                                       hexDigitValue(digits[2 * i + 1]));
    return uuid;
}

} // namespace TeskVulkanLayer
