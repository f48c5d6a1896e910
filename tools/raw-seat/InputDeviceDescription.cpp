/*
 * Parses the text of a device file into a description. parse cuts the text into lines and strips
 * comments and blanks, readLine chooses the field by keyword, and parseCapabilities turns words
 * into bits. The steps pass views into the caller's text and copy what they store, so the text
 * need only last for the call. Any error throws, so a half-read description never gets out.
 */
#include "tools/raw-seat/InputDeviceDescription.h"

#include "tools/vulkan-layer/TextFields.h"

#include <libinput.h>

#include <array>
#include <utility>

namespace TeskRawSeat {
namespace {

using TeskVulkanLayer::splitAt;
using TeskVulkanLayer::trimBlanks;

constexpr std::array<std::pair<std::string_view, libinput_device_capability>, 7> capabilityWords{{
    {"keyboard", LIBINPUT_DEVICE_CAP_KEYBOARD},
    {"pointer", LIBINPUT_DEVICE_CAP_POINTER},
    {"touch", LIBINPUT_DEVICE_CAP_TOUCH},
    {"tablet-tool", LIBINPUT_DEVICE_CAP_TABLET_TOOL},
    {"tablet-pad", LIBINPUT_DEVICE_CAP_TABLET_PAD},
    {"gesture", LIBINPUT_DEVICE_CAP_GESTURE},
    {"switch", LIBINPUT_DEVICE_CAP_SWITCH},
}};

[[noreturn]] void refuse(size_t line, std::string_view reason) {
    throw InputDescriptionError("line " + std::to_string(line) + ": " + std::string(reason));
}

// Each word sets the bit of its libinput value: "pointer touch" gives 2 | 4 = 6. Repeated words
// change nothing, and an empty list gives 0.
uint32_t parseCapabilities(std::string_view words, size_t line) {
    uint32_t capabilities = 0;
    words = trimBlanks(words);
    while (!words.empty()) {
        std::string_view word = words;
        std::string_view rest;
        if (splitAt(words, ' ', word, rest))
            words = trimBlanks(rest);
        else
            words = {};
        bool known = false;
        for (const auto& [name, capability] : capabilityWords) {
            if (name == word) {
                capabilities |= 1u << capability;
                known = true;
            }
        }
        if (!known)
            refuse(line, "unknown capability '" + std::string(word) + "'");
    }
    return capabilities;
}

// Expects a trimmed, non-empty line. A repeated keyword or property key replaces the earlier
// value.
void readLine(InputDeviceDescription& device, std::string_view text, size_t line) {
    std::string_view keyword = text;
    std::string_view rest;
    if (!splitAt(text, ' ', keyword, rest))
        refuse(line, "'" + std::string(text) + "' has no value");
    rest = trimBlanks(rest);
    if (keyword == "name") {
        device.name = rest;
    } else if (keyword == "capabilities") {
        device.capabilities = parseCapabilities(rest, line);
    } else if (keyword == "syspath") {
        device.syspath = std::string(rest);
    } else if (keyword == "property") {
        std::string_view key;
        std::string_view value;
        // "property ID_SEAT=seat0" stores seat0 under ID_SEAT. An empty value is accepted, an
        // empty key is not.
        if (!splitAt(rest, '=', key, value) || trimBlanks(key).empty())
            refuse(line, "a property is written KEY=VALUE");
        device.properties[std::string(trimBlanks(key))] = std::string(trimBlanks(value));
    } else {
        refuse(line, "unknown keyword '" + std::string(keyword) + "'");
    }
}

} // namespace

InputDeviceDescription InputDeviceDescription::parse(std::string_view text) {
    InputDeviceDescription device;
    size_t line = 0;
    while (!text.empty()) {
        // Blank and comment lines count too, so the number in an error matches the file.
        ++line;
        std::string_view current = text;
        std::string_view rest;
        if (splitAt(text, '\n', current, rest))
            text = rest;
        else
            text = {};
        std::string_view comment;
        std::string_view afterComment;
        // A # starts a comment anywhere in the line, so no name or value can contain one.
        if (splitAt(current, '#', comment, afterComment))
            current = comment;
        current = trimBlanks(current);
        if (!current.empty())
            readLine(device, current, line);
    }
    // Empty text ends up here as well. The error concerns the whole text, so it carries no line
    // number.
    if (device.name.empty())
        throw InputDescriptionError("the device has no name");
    return device;
}

} // namespace TeskRawSeat
