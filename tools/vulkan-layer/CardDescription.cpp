/*
 * Turns the text of a card description into a CardDescription, or throws an error that names the
 * offending line. The parser cuts the text into lines, drops comments, splits each line into words
 * and dispatches on the first one. Mode lines carry no connector id: they belong to the connector
 * described last, so their order in the text matters. The words are views into the caller's text,
 * which has to outlive the parse; the numbers are converted and stored by value.
 */
#include "tools/vulkan-layer/CardDescription.h"

#include "tools/vulkan-layer/TextFields.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace TeskVulkanLayer {
namespace {

// Reads one card description line by line; every error names its line.
class CardParser {
public:
    // Runs once per parser, since the card, the owner flag and the line count are members that are
    // not reset, and the card is moved out at the end.
    CardDescription parse(std::string_view text) {
        while (!text.empty()) {
            // The whole remaining text is the line unless a line feed is found, so a last line
            // without one is still parsed.
            std::string_view line = text, rest;
            text = splitAt(text, '\n', line, rest) ? rest : std::string_view{};
            // Counted before the line is parsed, so the first line is 1 in errors, and blank and
            // comment lines count too.
            ++lineNumber_;
            std::string_view comment;
            // Everything from the # on is dropped, wherever it stands, so no field can contain
            // that character.
            splitAt(line, '#', line, comment);
            addLine(words(line));
        }
        return std::move(card_);
    }

private:
    CardDescription card_;
    // Kept apart from ownerUuid, because "owner any" leaves that empty and a second owner line
    // must still be refused.
    bool ownerSeen_ = false;
    unsigned lineNumber_ = 0;

    [[noreturn]] void reject(const std::string& why) const {
        throw CardDescriptionError("line " + std::to_string(lineNumber_) + ": " + why);
    }

    // Splits at runs of white space. Each pass trims the blanks first, so trailing ones leave an
    // empty line and end the loop instead of adding an empty word.
    static std::vector<std::string_view> words(std::string_view line) {
        std::vector<std::string_view> found;
        const auto isBlank = [](char c) {
            return std::isspace(static_cast<unsigned char>(c)) != 0;
        };
        while (true) {
            line = trimBlanks(line);
            if (line.empty())
                return found;
            const auto end = std::find_if(line.begin(), line.end(), isBlank);
            const auto length = static_cast<std::size_t>(end - line.begin());
            found.push_back(line.substr(0, length));
            line.remove_prefix(length);
        }
    }

    void addLine(const std::vector<std::string_view>& lineWords) {
        // Also keeps lineWords[0] and begin() + 1 below valid, as blank and comment-only lines
        // arrive here without words.
        if (lineWords.empty())
            return;
        const std::vector<std::string_view> fields(lineWords.begin() + 1, lineWords.end());
        if (lineWords[0] == "owner")
            addOwner(fields);
        else if (lineWords[0] == "connector")
            addConnector(fields);
        else if (lineWords[0] == "drm-mode")
            addDrmMode(fields);
        else if (lineWords[0] == "vulkan-mode")
            addVulkanMode(fields);
        else
            reject("unknown keyword \"" + std::string(lineWords[0]) + "\"");
    }

    void addOwner(const std::vector<std::string_view>& fields) {
        if (ownerSeen_)
            reject("the owner is named twice");
        if (fields.size() != 1)
            reject("expected owner <device UUID>|any");
        ownerSeen_ = true;
        // Leaves ownerUuid empty, which stands for a card that any GPU owns.
        if (fields[0] == "any")
            return;
        card_.ownerUuid = parseDeviceUuid(fields[0]);
        if (!card_.ownerUuid)
            reject("a device UUID is 32 hexadecimal digits");
    }

    uint32_t number(std::string_view text, std::string_view what) const {
        const auto value = parseDecimal32(text);
        if (!value)
            reject(std::string(what) + " \"" + std::string(text) +
                   "\" is not a 32-bit decimal number");
        return *value;
    }

    // "<width>x<height>"
    std::pair<uint32_t, uint32_t> size(std::string_view text, std::string_view what) const {
        std::string_view width, height;
        if (!splitAt(text, 'x', width, height))
            reject("expected " + std::string(what) + " as <width>x<height>");
        return {number(width, what), number(height, what)};
    }

    // "<width>x<height>@<refresh>", every part above zero.
    std::array<uint32_t, 3> mode(std::string_view text, std::string_view refreshUnit) const {
        // For 1920x1080@60 the extent is 1920x1080 and the refresh 60; size() then splits the
        // extent at the x, giving {1920, 1080, 60}.
        std::string_view extent, refresh;
        if (!splitAt(text, '@', extent, refresh))
            reject("expected a mode as <width>x<height>@<" + std::string(refreshUnit) + ">");
        const auto [width, height] = size(extent, "mode size");
        const uint32_t rate = number(refresh, refreshUnit);
        if (width == 0 || height == 0 || rate == 0)
            reject("a mode's size and refresh are above zero");
        return {width, height, rate};
    }

    // Returns none for other words, so that the caller can quote the rejected text in its error.
    static std::optional<ConnectionState> connectionState(std::string_view text) {
        if (text == "connected")
            return ConnectionState::Connected;
        if (text == "disconnected")
            return ConnectionState::Disconnected;
        if (text == "unknown")
            return ConnectionState::Unknown;
        return std::nullopt;
    }

    // The fields may come in any order, but a repeated key is refused, since emplace would
    // otherwise silently keep the first value.
    std::map<std::string_view, std::string_view>
    keyedFields(const std::vector<std::string_view>& fields) const {
        std::map<std::string_view, std::string_view> keyed;
        for (const auto field : fields) {
            std::string_view key, value;
            if (!splitAt(field, '=', key, value))
                reject("expected <key>=<value>, not \"" + std::string(field) + "\"");
            if (!keyed.emplace(key, value).second)
                reject(std::string(1, '"').append(key).append("\" is given twice"));
        }
        return keyed;
    }

    void addConnector(const std::vector<std::string_view>& fields) {
        auto keyed = keyedFields(fields);
        // Removes each key as it is read, so whatever is left in the map afterwards is a field the
        // format does not know.
        const auto take = [&](std::string_view key) {
            const auto found = keyed.find(key);
            if (found == keyed.end())
                reject("a connector needs id, type, index, state and size; \"" + std::string(key) +
                       "\" is missing");
            const auto value = found->second;
            keyed.erase(found);
            return value;
        };
        ConnectorDescription connector;
        connector.id = number(take("id"), "id");
        connector.type = number(take("type"), "type");
        connector.typeIndex = number(take("index"), "index");
        const auto stateText = take("state");
        const auto state = connectionState(stateText);
        if (!state)
            reject("state \"" + std::string(stateText) +
                   "\" is not connected, disconnected or unknown");
        connector.connection = *state;
        // Unlike the size of a mode, a physical size is not checked for zero here.
        std::tie(connector.widthMm, connector.heightMm) = size(take("size"), "size");
        if (!keyed.empty())
            reject("unknown connector field \"" + std::string(keyed.begin()->first) + "\"");
        if (connector.id == 0)
            reject("DRM object ids start at 1");
        // Ids must be unique because findConnector returns the first match, which would hide a
        // later connector with the same id.
        if (card_.findConnector(connector.id))
            reject("connector " + std::to_string(connector.id) + " is described twice");
        // Added only after every check has passed; from here on, mode lines apply to this
        // connector.
        card_.connectors.push_back(std::move(connector));
    }

    // The reference points into the connectors vector, so it must not be kept across the adding of
    // another connector.
    ConnectorDescription& lastConnector(std::string_view keyword) {
        if (card_.connectors.empty())
            reject(std::string(keyword) + " before any connector");
        return card_.connectors.back();
    }

    void addDrmMode(const std::vector<std::string_view>& fields) {
        auto& connector = lastConnector("drm-mode");
        // A second word other than "preferred" is an error, not a mode without the flag:
        // "1920x1080@60 prefered" is rejected.
        const bool preferred = fields.size() == 2 && fields[1] == "preferred";
        if (fields.empty() || fields.size() > 2 || (fields.size() == 2 && !preferred))
            reject("expected drm-mode <width>x<height>@<hertz> [preferred]");
        const auto [width, height, hertz] = mode(fields[0], "hertz");
        connector.drmModes.push_back({width, height, hertz, preferred});
    }

    // The refresh is in thousandths of a hertz here, so 59.94 Hz is written as 59940, whereas
    // drm-mode takes whole hertz.
    void addVulkanMode(const std::vector<std::string_view>& fields) {
        auto& connector = lastConnector("vulkan-mode");
        if (fields.size() != 1)
            reject("expected vulkan-mode <width>x<height>@<millihertz>");
        const auto [width, height, millihertz] = mode(fields[0], "millihertz");
        connector.vulkanModes.push_back({width, height, millihertz});
    }
};

} // namespace

// The pointer refers to an element of connectors, so it is valid only until that vector changes or
// the card goes away. Null means that no connector has the id.
const ConnectorDescription* CardDescription::findConnector(uint32_t id) const {
    const auto found = std::find_if(connectors.begin(), connectors.end(),
                                    [id](const ConnectorDescription& c) { return c.id == id; });
    return found == connectors.end() ? nullptr : &*found;
}

CardDescription CardDescription::parse(std::string_view text) {
    return CardParser().parse(text);
}

} // namespace TeskVulkanLayer
