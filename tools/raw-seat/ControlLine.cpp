// The control's line protocol (README.md): one command a line, its words
// separated by blanks, parsed into the calls of SeatControl.h.

#include "tools/raw-seat/SeatControl.h"
#include "tools/vulkan-layer/TextFields.h"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>

namespace TeskRawSeat {
namespace {

using Words = std::vector<std::string>;

// A malformed command line; what() is the reply's error.
struct BadCommand {
    std::string reason;
};

// Trimming the rest after each word makes a run of blanks count as one separator. The loop depends
// on it: with a leading blank left, find_first_of() would return 0, add an empty word and never
// advance.
Words splitWords(std::string_view line) {
    Words words;
    line = TeskVulkanLayer::trimBlanks(line);
    while (!line.empty()) {
        const auto end = line.find_first_of(" \t");
        words.emplace_back(line.substr(0, end));
        line = end == std::string_view::npos ? std::string_view()
                                             : TeskVulkanLayer::trimBlanks(line.substr(end));
    }
    return words;
}

double number(const std::string& word) {
    double value = 0;
    const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be consumed, so "1.5x" is refused. The isfinite() test is needed because
    // from_chars also accepts "inf" and "nan".
    if (word.empty() || error != std::errc() || stop != word.data() + word.size() ||
        !std::isfinite(value))
        throw BadCommand{"'" + word + "' is not a number"};
    return value;
}

uint32_t whole(const std::string& word) {
    // The upper limit keeps the casts to int and int32_t in commands() from turning negative:
    // 2147483647 passes and 2147483648 is refused.
    const auto value = TeskVulkanLayer::parseDecimal32(word);
    if (!value || *value > 0x7fffffffu)
        throw BadCommand{"'" + word + "' is not a whole number"};
    return *value;
}

// Anything but the two exact words throws, so a misspelt state cannot pass as a release.
bool pressed(const std::string& word) {
    if (word == "press")
        return true;
    if (word == "release")
        return false;
    throw BadCommand{"a key or button is 'press' or 'release', not '" + word + "'"};
}

ScrollSource scrollSource(const std::string& word) {
    if (word == "wheel")
        return ScrollSource::Wheel;
    if (word == "finger")
        return ScrollSource::Finger;
    if (word == "continuous")
        return ScrollSource::Continuous;
    throw BadCommand{"a scroll source is wheel, finger or continuous, not '" + word + "'"};
}

// Words 0 and 1 exist because the table demands at least two. The axes may come in either order, a
// repeated one keeps its last value, and one left out stays empty rather than 0, so scroll() can
// tell the two apart.
Reply scrollCommand(const Words& words) {
    std::optional<double> horizontal;
    std::optional<double> vertical;
    for (size_t i = 2; i < words.size(); ++i) {
        std::string_view name;
        std::string_view value;
        if (!TeskVulkanLayer::splitAt(words[i], '=', name, value) ||
            (name != "horizontal" && name != "vertical"))
            throw BadCommand{"a scroll axis is horizontal=V or vertical=V, not '" + words[i] + "'"};
        (name == "horizontal" ? horizontal : vertical) = number(std::string(value));
    }
    return scroll(words[0], scrollSource(words[1]), horizontal, vertical);
}

// The word limits are also the precondition of run: execute() checks them first, so the functions
// index their words without testing the size.
struct Command {
    std::string_view name;
    size_t minimumWords; // after the name
    size_t maximumWords;
    std::function<Reply(const Words&)> run; // gets the words after the name
};

// Built once, on the first call. The size of 19 stands in the return type and in the table, and
// both must grow with a new command, since a surplus entry does not compile.
const std::array<Command, 19>& commands() {
    static const std::array<Command, 19> table{{
        {"key", 3, 3, [](const Words& w) { return key(w[0], whole(w[1]), pressed(w[2])); }},
        {"button", 3, 3, [](const Words& w) { return button(w[0], whole(w[1]), pressed(w[2])); }},
        {"motion", 3, 3, [](const Words& w) { return motion(w[0], number(w[1]), number(w[2])); }},
        {"motion-absolute", 3, 3,
         [](const Words& w) { return motionAbsolute(w[0], number(w[1]), number(w[2])); }},
        {"scroll", 2, 4, [](const Words& w) { return scrollCommand(w); }},
        {"touch-down", 4, 4,
         [](const Words& w) { return touchDown(w[0], static_cast<int32_t>(whole(w[1])), number(w[2]), number(w[3])); }},
        {"touch-motion", 4, 4,
         [](const Words& w) { return touchMotion(w[0], static_cast<int32_t>(whole(w[1])), number(w[2]), number(w[3])); }},
        {"touch-up", 2, 2, [](const Words& w) { return touchUp(w[0], static_cast<int32_t>(whole(w[1]))); }},
        {"touch-frame", 1, 1, [](const Words& w) { return touchFrame(w[0]); }},
        {"touch-cancel", 2, 2, [](const Words& w) { return touchCancel(w[0], static_cast<int32_t>(whole(w[1]))); }},
        {"device-add", 1, 1, [](const Words& w) { return addDevice(w[0]); }},
        {"device-remove", 1, 1, [](const Words& w) { return removeDevice(w[0]); }},
        {"hotplug", 1, 1, [](const Words& w) { return hotplug(w[0]); }},
        {"vt-switch", 1, 1, [](const Words& w) { return switchVt(static_cast<int>(whole(w[0]))); }},
        {"master-hold", 1, 1, [](const Words& w) { return holdMaster(w[0]); }},
        {"master-free", 1, 1, [](const Words& w) { return freeMaster(w[0]); }},
        {"log", 0, 0, [](const Words&) { return requestLog(); }},
        {"state", 0, 0, [](const Words&) { return state(); }},
        {"ping", 0, 0, [](const Words&) { return Reply{}; }},
    }};
    return table;
}

} // namespace

// Looks up the first word and hands the rest to its function: "key kbd 30 press" becomes
// key("kbd", 30, true). An empty line, an unknown name, a wrong word count and a BadCommand each
// give a failed Reply, so the sender still gets an answer.
Reply execute(std::string_view line) {
    Words words = splitWords(line);
    if (words.empty())
        return Reply{false, "empty command", 0, {}};
    // A copy, because the erase below moves the next word into the front position, and the error
    // replies still need the name.
    const std::string name = words.front();
    words.erase(words.begin());
    for (const auto& command : commands()) {
        if (command.name != name)
            continue;
        // Has to come before run(), whose functions would otherwise read past the end of a short
        // word list.
        if (words.size() < command.minimumWords || words.size() > command.maximumWords)
            return Reply{false, name + ": wrong number of arguments", 0, {}};
        try {
            return command.run(words);
        } catch (const BadCommand& bad) {
            // The name is put in front here, so the code that throws BadCommand need not know
            // which command it serves. Other exception types pass on to the caller.
            return Reply{false, name + ": " + bad.reason, 0, {}};
        }
    }
    return Reply{false, "unknown command '" + name + "'", 0, {}};
}

} // namespace TeskRawSeat
