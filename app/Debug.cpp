/*
 * Turns a comma-separated option value into a bit mask and routes trace output by it.
 * configure_verbose splits the text into tokens, lowercases each, looks up its bits and stores
 * their union; stream then tests that mask to choose standard output or a discarding stream. The
 * mask is a plain integer without a lock, so it has to be set before other threads read it.
 */
#include "app/Debug.h"

#include "app/NullStream.h"
#include "app/Trim.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

namespace Vorel::Debug {
namespace {

// Written only by configure_verbose before other threads start; read anywhere.
std::uint64_t g_channel_mask = 0;

// The low 16 bits, one for each entry of canonicalNames; a further channel needs both extended.
constexpr std::uint64_t allChannels = 0xFFFF;

// Indexed by bit position.
constexpr std::array<std::string_view, 16> canonicalNames{
    "general", "ui",    "layout", "renderer",  "vulkan", "wayland", "compositor",   "scripting",
    "assets",  "input", "text",   "animation", "plugin", "ui-draw", "mouse-events", "ui-trace"};

struct NamedBits {
    std::string_view name;
    std::uint64_t bits;
};

constexpr auto bitsOf(Channel channel) {
    return static_cast<std::uint64_t>(channel);
}

// Searched after the canonical names, by exact lowercase spelling. Bits are only ever added to the
// mask, so "none" clears nothing: "none,ui" still yields 2.
constexpr std::array<NamedBits, 20> furtherNames{{
    {"all", allChannels},
    {"none", 0},
    {"render", bitsOf(Channel::Renderer)},
    {"vk", bitsOf(Channel::Vulkan)},
    {"comp", bitsOf(Channel::Compositor)},
    {"script", bitsOf(Channel::Scripting)},
    {"asset", bitsOf(Channel::Assets)},
    {"anim", bitsOf(Channel::Animation)},
    {"plugins", bitsOf(Channel::Plugin)},
    {"uidraw", bitsOf(Channel::UiDraw)},
    {"ui_draw", bitsOf(Channel::UiDraw)},
    {"mouseevents", bitsOf(Channel::MouseEvents)},
    {"mouse_events", bitsOf(Channel::MouseEvents)},
    {"mouse", bitsOf(Channel::MouseEvents)},
    {"pointer-events", bitsOf(Channel::MouseEvents)},
    {"pointerevents", bitsOf(Channel::MouseEvents)},
    {"pointer_events", bitsOf(Channel::MouseEvents)},
    {"pointer", bitsOf(Channel::MouseEvents)},
    {"uitrace", bitsOf(Channel::UiTrace)},
    {"ui_trace", bitsOf(Channel::UiTrace)},
}};

std::string toLower(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower) {
        // Without the unsigned char cast, a byte above 127 could reach tolower as a negative
        // value, which is undefined.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// Trimmed, non-empty pieces between commas.
std::vector<std::string_view> channelTokens(std::string_view value) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (start <= value.size()) {
        // Without a further comma, the end of the text closes the last token, and start then moves
        // past the size and ends the loop.
        const auto comma = std::min(value.find(',', start), value.size());
        const auto token = Vorel::trim(value.substr(start, comma - start));
        if (!token.empty()) {
            tokens.push_back(token);
        }
        start = comma + 1;
    }
    return tokens;
}

std::optional<std::uint64_t> channelBits(std::string_view lowerName) {
    for (std::size_t bit = 0; bit < canonicalNames.size(); ++bit) {
        if (canonicalNames[bit] == lowerName) {
            // The index is the bit number, so the table must keep the order of Channel: "renderer"
            // at index 3 gives 8.
            return std::uint64_t{1} << bit;
        }
    }
    for (const auto& named : furtherNames) {
        if (named.name == lowerName) {
            return named.bits;
        }
    }
    return std::nullopt;
}

} // namespace

bool configure_verbose(const std::string& value, std::string& error) {
    error.clear();
    std::uint64_t mask = 0;
    for (const auto token : channelTokens(value)) {
        const auto bits = channelBits(toLower(token));
        if (!bits) {
            error = "Unknown debug channel '" + std::string(token) +
                    "'. Available: " + available_channels() + " | all";
            return false;
        }
        mask |= *bits;
    }
    // Reached only once every token is resolved. An empty value has no tokens and so switches all
    // channels off.
    g_channel_mask = mask;
    return true;
}

std::string available_channels() {
    std::string joined;
    for (const auto name : canonicalNames) {
        if (!joined.empty()) {
            joined += ',';
        }
        joined += name;
    }
    return joined;
}

bool is_verbose() {
    return g_channel_mask != 0;
}

bool is_channel_enabled(const Channel& channel) {
    return is_verbose() && (g_channel_mask & bitsOf(channel)) != 0;
}

std::ostream& stream(const Channel& channel) {
    return is_channel_enabled(channel) ? std::cout : null();
}

std::ostream& null() {
    // The reference is good only on this thread and until it ends.
    thread_local NullStream g_null_stream;
    return g_null_stream;
}

} // namespace Vorel::Debug
