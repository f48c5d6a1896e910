#include "tools/vulkan-layer/FaultConfig.h"

#include "tools/vulkan-layer/HiddenFeatures.h"
#include "tools/vulkan-layer/VkResultNames.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

namespace TeskVulkanLayer {
namespace {

std::string_view trim(std::string_view text) {
    const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void reject(std::string_view directive, std::string_view why) {
    throw FaultConfigError("\"" + std::string(directive) + "\": " + std::string(why));
}

// Splits "head<separator>tail" at the first separator; false when absent.
bool splitAt(std::string_view text, char separator, std::string_view& head,
             std::string_view& tail) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos)
        return false;
    head = text.substr(0, at);
    tail = text.substr(at + 1);
    return true;
}

uint64_t parseCallNumber(std::string_view text, std::string_view directive) {
    uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        reject(directive, "call number \"" + std::string(text) + "\" is not a decimal number");
    if (value == 0)
        reject(directive, "calls are counted from 1");
    return value;
}

void parseSchedule(std::string_view when, std::string_view directive, FaultRule& rule) {
    constexpr std::string_view everyPrefix = "every";
    if (when.starts_with(everyPrefix)) {
        rule.schedule = FaultRule::Schedule::EveryNth;
        rule.n = parseCallNumber(when.substr(everyPrefix.size()), directive);
    } else if (when.ends_with('+')) {
        rule.schedule = FaultRule::Schedule::FromNth;
        rule.n = parseCallNumber(when.substr(0, when.size() - 1), directive);
    } else {
        rule.schedule = FaultRule::Schedule::OnlyNth;
        rule.n = parseCallNumber(when, directive);
    }
}

// "<entry point>@<when>:<result>"
FaultRule parseRule(std::string_view value, std::string_view directive) {
    std::string_view entryName, rest, when, resultName;
    if (!splitAt(value, '@', entryName, rest) || !splitAt(rest, ':', when, resultName))
        reject(directive, "expected fail=<entry point>@<N|everyN|N+>:<VkResult>");
    FaultRule rule;
    const auto entryPoint = faultEntryPointFromName(entryName);
    if (!entryPoint)
        reject(directive, "no fault can be injected into \"" + std::string(entryName) + "\"");
    rule.entryPoint = *entryPoint;
    parseSchedule(when, directive, rule);
    const auto result = vkResultFromName(resultName);
    if (!result)
        reject(directive, "unknown VkResult \"" + std::string(resultName) + "\"");
    rule.result = *result;
    return rule;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

// 32 hexadecimal digits; dashes between them are allowed and ignored.
std::array<uint8_t, 16> parseUuid(std::string_view value, std::string_view directive) {
    std::string digits;
    std::copy_if(value.begin(), value.end(), std::back_inserter(digits),
                 [](char c) { return c != '-'; });
    const bool allHex =
        std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigit(c) >= 0; });
    if (digits.size() != 32 || !allHex)
        reject(directive, "a device UUID is 32 hexadecimal digits");
    std::array<uint8_t, 16> uuid{};
    for (std::size_t i = 0; i < uuid.size(); ++i)
        uuid[i] = static_cast<uint8_t>(hexDigit(digits[2 * i]) * 16 + hexDigit(digits[2 * i + 1]));
    return uuid;
}

bool isExtensionName(std::string_view name) {
    const auto isNameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    return name.size() > 3 && name.starts_with("VK_") &&
           std::all_of(name.begin(), name.end(), isNameChar);
}

void addDirective(FaultConfig& config, std::string_view directive) {
    std::string_view key, value;
    if (!splitAt(directive, '=', key, value))
        reject(directive, "expected <key>=<value>");
    if (key == "fail") {
        config.rules.push_back(parseRule(value, directive));
    } else if (key == "hide-feature") {
        if (!HiddenFeatures::isKnown(value))
            reject(directive, "feature \"" + std::string(value) + "\" cannot be hidden");
        config.hiddenFeatures.emplace(value);
    } else if (key == "hide-extension") {
        if (!isExtensionName(value))
            reject(directive, "\"" + std::string(value) + "\" is not an extension name");
        config.hiddenExtensions.emplace(value);
    } else if (key == "device-uuid") {
        config.deviceUuid = parseUuid(value, directive);
    } else {
        reject(directive, "unknown key \"" + std::string(key) + "\"");
    }
}

} // namespace

FaultConfig FaultConfig::parse(std::string_view text) {
    FaultConfig config;
    while (!text.empty()) {
        std::string_view directive = text, rest;
        if (splitAt(text, ';', directive, rest))
            text = rest;
        else
            text = {};
        directive = trim(directive);
        if (!directive.empty())
            addDirective(config, directive);
    }
    return config;
}

} // namespace TeskVulkanLayer
