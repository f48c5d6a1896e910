/*
 * Turns the text of the faults variable into a FaultConfig. FaultConfig::parse cuts the text at
 * semicolons and hands each directive to addDirective, which splits key from value and passes the
 * value to the parser for that key; uuidOfDevice answers lookups afterwards. A check that fails
 * ends in reject, which throws with the whole directive quoted, so a caller gets a complete
 * configuration or none. Rules are kept in the order written, which matters because FaultCounters
 * obeys the first one that matches.
 */
#include "tools/vulkan-layer/FaultConfig.h"

#include "tools/vulkan-layer/HiddenFeatures.h"
#include "tools/vulkan-layer/TextFields.h"
#include "tools/vulkan-layer/VkFormatNames.h"
#include "tools/vulkan-layer/VkResultNames.h"

#include <algorithm>
#include <cctype>

namespace TeskVulkanLayer {
namespace {

constexpr uint32_t maxDisplayPlanes = 64;
constexpr uint32_t maxInstanceDelayMs = 3'600'000;
constexpr uint32_t maxStallMs = 3'600'000;

// Being [[noreturn]], it lets callers dereference an optional right after the check and lets
// acquisitionRule end without a return.
[[noreturn]] void reject(std::string_view directive, std::string_view why) {
    throw FaultConfigError("\"" + std::string(directive) + "\": " + std::string(why));
}

uint64_t parseCallNumber(std::string_view text, std::string_view directive) {
    const auto value = parseDecimal(text);
    if (!value)
        reject(directive, "call number \"" + std::string(text) + "\" is not a decimal number");
    // Zero must not get through: FaultRule::matches takes a remainder by n, and calls are numbered
    // from 1.
    if (*value == 0)
        reject(directive, "calls are counted from 1");
    return *value;
}

// Tells the three forms apart by prefix, then by suffix: "every3" gives EveryNth with n 3, "3+"
// gives FromNth, "3" gives OnlyNth. In "every3+" the prefix wins and "3+" is left to be read as
// the number.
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

// "vkQueueSubmit@<when>:<milliseconds>"
FaultRule parseStall(std::string_view value, std::string_view directive) {
    std::string_view entryName, rest, when, milliseconds;
    if (!splitAt(value, '@', entryName, rest) || !splitAt(rest, ':', when, milliseconds))
        reject(directive, "expected stall=vkQueueSubmit@<N|everyN|N+>:<milliseconds>");
    // An unknown name yields an empty optional, which differs from QueueSubmit too, so one test
    // refuses both cases.
    if (faultEntryPointFromName(entryName) != FaultEntryPoint::QueueSubmit)
        reject(directive, "only vkQueueSubmit can be stalled");
    FaultRule rule;
    rule.entryPoint = FaultEntryPoint::QueueSubmit;
    parseSchedule(when, directive, rule);
    const auto ms = parseDecimal32(milliseconds);
    // Zero is refused because countCall takes stallMs above 0 as the mark of a stall; a rule with
    // 0 would count as one that answers VK_SUCCESS.
    if (!ms || *ms == 0 || *ms > maxStallMs)
        reject(directive, "a stall is 1 to " + std::to_string(maxStallMs) + " milliseconds");
    rule.stallMs = *ms;
    return rule;
}

// Checks the shape of the name only, not whether such an extension exists. The length test refuses
// a bare "VK_".
bool isExtensionName(std::string_view name) {
    const auto isNameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    return name.size() > 3 && name.starts_with("VK_") &&
           std::all_of(name.begin(), name.end(), isNameChar);
}

std::array<uint8_t, 16> deviceUuid(std::string_view value, std::string_view directive) {
    const auto uuid = parseDeviceUuid(value);
    if (!uuid)
        reject(directive, "a device UUID is 32 hexadecimal digits");
    return *uuid;
}

uint32_t deviceIndex(std::string_view text, std::string_view directive) {
    const auto index = parseDecimal32(text);
    if (!index)
        reject(directive, "device index \"" + std::string(text) + "\" is not a decimal number");
    return *index;
}

uint32_t planeCount(std::string_view text, std::string_view directive) {
    const auto count = parseDecimal32(text);
    if (!count || *count == 0 || *count > maxDisplayPlanes)
        reject(directive, "a display has 1 to " + std::to_string(maxDisplayPlanes) + " planes");
    return *count;
}

uint32_t instanceDelay(std::string_view text, std::string_view directive) {
    const auto ms = parseDecimal32(text);
    if (!ms || *ms > maxInstanceDelayMs)
        reject(directive, "an instance delay is 0 to " + std::to_string(maxInstanceDelayMs) +
                              " milliseconds");
    return *ms;
}

AcquisitionRule acquisitionRule(std::string_view value, std::string_view directive) {
    if (value == "per-display")
        return AcquisitionRule::PerDisplay;
    if (value == "per-gpu")
        return AcquisitionRule::PerGpu;
    reject(directive, "expected display-acquisition=per-display or per-gpu");
}

// Repeated keys differ in effect: fail and stall add a rule each time, the hide keys collect into
// sets where a duplicate changes nothing, and for the other keys the last value wins, per index in
// the case of device-uuid@.
void addDirective(FaultConfig& config, std::string_view directive) {
    std::string_view key, value;
    if (!splitAt(directive, '=', key, value))
        reject(directive, "expected <key>=<value>");
    if (key == "fail") {
        config.rules.push_back(parseRule(value, directive));
    } else if (key == "stall") {
        config.rules.push_back(parseStall(value, directive));
    } else if (key == "hide-feature") {
        // HiddenFeatures dereferences its lookup of each name unchecked, so an unknown one has to
        // be stopped here.
        if (!HiddenFeatures::isKnown(value))
            reject(directive, "feature \"" + std::string(value) + "\" cannot be hidden");
        config.hiddenFeatures.emplace(value);
    } else if (key == "hide-extension") {
        if (!isExtensionName(value))
            reject(directive, "\"" + std::string(value) + "\" is not an extension name");
        config.hiddenExtensions.emplace(value);
    } else if (key == "hide-surface-format") {
        const auto format = vkFormatFromName(value);
        if (!format)
            reject(directive, "\"" + std::string(value) + "\" is not a surface format name");
        config.hiddenSurfaceFormats.insert(*format);
    } else if (key == "device-uuid") {
        config.deviceUuid = deviceUuid(value, directive);
    } else if (key.starts_with("device-uuid@")) {
        // The right side of the assignment is evaluated first, so a bad UUID is reported before a
        // bad index, and no map entry is made unless both parse.
        config.deviceUuidByIndex[deviceIndex(key.substr(key.find('@') + 1), directive)] =
            deviceUuid(value, directive);
    } else if (key == "display-planes") {
        config.displayPlanes = planeCount(value, directive);
    } else if (key == "display-acquisition") {
        config.displayAcquisition = acquisitionRule(value, directive);
    } else if (key == "scanout") {
        // An empty directory is how the configuration says that frames are not written, so it
        // cannot be given as a value.
        if (value.empty())
            reject(directive, "expected scanout=<directory>");
        config.scanoutDirectory = value;
    } else if (key == "instance-delay-ms") {
        config.instanceDelayMs = instanceDelay(value, directive);
    } else {
        reject(directive, "unknown key \"" + std::string(key) + "\"");
    }
}

} // namespace

// With both device-uuid and device-uuid@1 set, index 1 gets its own UUID and index 0 the general
// one; with neither set, the result is empty.
std::optional<std::array<uint8_t, 16>> FaultConfig::uuidOfDevice(uint32_t index) const {
    if (const auto found = deviceUuidByIndex.find(index); found != deviceUuidByIndex.end())
        return found->second;
    return deviceUuid;
}

FaultConfig FaultConfig::parse(std::string_view text) {
    FaultConfig config;
    while (!text.empty()) {
        std::string_view directive = text, rest;
        if (splitAt(text, ';', directive, rest))
            text = rest;
        else
            text = {};
        directive = trimBlanks(directive);
        // Blank pieces are skipped, so a trailing or doubled semicolon changes nothing.
        if (!directive.empty())
            addDirective(config, directive);
    }
    return config;
}

} // namespace TeskVulkanLayer
