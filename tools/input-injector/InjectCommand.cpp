/*
 * Turns a line of text into a typed command and carries such a command out on an InputInjector.
 * parseInjectCommand() splits the line, looks its first word up in `commandSyntax`, checks the
 * word count and calls the parser found there, which reads its arguments by index. Parsers report
 * bad input as std::invalid_argument, and the usage text is added in one place on the way out.
 * runInjectCommand() maps each command type to one injector call and does no checking of its own.
 */
#include "tools/input-injector/InjectCommand.h"

#include "tools/input-injector/CommandWords.h"
#include "tools/input-injector/InputInjector.h"

#include <charconv>
#include <map>
#include <stdexcept>
#include <vector>

namespace TeskTest {

namespace {

using Words = std::vector<std::string>;

// The whole word has to be used up: "12px" stops at the p and is refused, as is "1.5" for an
// integer. Values out of range and a minus sign for an unsigned type come back as errors too.
// std::from_chars takes no leading blank or plus sign and ignores the locale.
template <class Number>
Number parseNumber(const std::string& word) {
    Number value{};
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || stop != end)
        throw std::invalid_argument("\"" + word + "\" is not a valid number here");
    return value;
}

// Matches exactly, including case, so "Left" is not "left".
template <class Value>
Value parseWord(const std::string& word, const std::map<std::string, Value>& choices) {
    const auto found = choices.find(word);
    if (found == choices.end())
        throw std::invalid_argument("unexpected word \"" + word + "\"");
    return found->second;
}

const std::map<std::string, PointerButton> buttonWords = {
    {"left", PointerButton::Left},
    {"right", PointerButton::Right},
    {"middle", PointerButton::Middle},
};
const std::map<std::string, PressAction> buttonActions = {
    {"press", PressAction::Press},
    {"release", PressAction::Release},
    {"click", PressAction::PressAndRelease},
};
// Shares its values with `buttonActions` but says "tap" where buttons say "click"; neither word is
// accepted in the other's place.
const std::map<std::string, PressAction> keyActions = {
    {"press", PressAction::Press},
    {"release", PressAction::Release},
    {"tap", PressAction::PressAndRelease},
};
const std::map<std::string, ScrollAxis> axisWords = {
    {"vertical", ScrollAxis::Vertical},
    {"horizontal", ScrollAxis::Horizontal},
};

struct ModifierWord {
    KeyModifier modifier;
    // The key itself, when the chord names the modifier as its key.
    const char* keyName;
};
// Each word works in two places: before a plus it sets the modifier bit, at the end of a chord it
// stands for the key named here.
const std::map<std::string, ModifierWord> modifierWords = {
    {"ctrl", {ModifierCtrl, "Control_L"}},
    {"shift", {ModifierShift, "Shift_L"}},
    {"alt", {ModifierAlt, "Alt_L"}},
    {"super", {ModifierSuper, "Super_L"}},
};

// Pieces before a plus must be modifiers and the rest is the key: "ctrl+shift+a" sets two bits and
// names a. In "ctrl++" the piece between the signs is empty and refused, so the plus key cannot be
// written as a sign.
KeyChord parseChord(const std::string& word) {
    KeyChord chord;
    size_t start = 0;
    for (size_t plus = word.find('+'); plus != std::string::npos; plus = word.find('+', start)) {
        chord.modifiers |= parseWord(word.substr(start, plus - start), modifierWords).modifier;
        start = plus + 1;
    }
    chord.keyName = word.substr(start);
    // Catches both an empty word and a chord that ends in a plus, such as "ctrl+".
    if (chord.keyName.empty())
        throw std::invalid_argument("the key chord \"" + word + "\" names no key");
    const auto modifierKey = modifierWords.find(chord.keyName);
    // "shift+ctrl" thus holds shift and presses Control_L. Other key names pass through unchecked.
    if (modifierKey != modifierWords.end())
        chord.keyName = modifierKey->second.keyName;
    return chord;
}

// Word 0 is the command itself, so arguments start at 1. Here and in the parsers below, the
// indexing relies on the word count having been checked against `commandSyntax`.
InjectCommand parseMoveTo(const Words& words) {
    return MoveToCommand{parseNumber<int32_t>(words[1]), parseNumber<int32_t>(words[2])};
}

InjectCommand parseMoveBy(const Words& words) {
    return MoveByCommand{parseNumber<double>(words[1]), parseNumber<double>(words[2])};
}

InjectCommand parseButton(const Words& words) {
    return ButtonCommand{parseWord(words[1], buttonWords), parseWord(words[2], buttonActions)};
}

InjectCommand parseScroll(const Words& words) {
    ScrollCommand command{parseWord(words[1], axisWords), parseNumber<double>(words[2]), {}};
    // The table allows three to five words, so four get this far: "scroll vertical 10 discrete"
    // lacks its step count and fails in the other branch.
    if (words.size() == 5) {
        if (words[3] != "discrete")
            throw std::invalid_argument("unexpected word \"" + words[3] + "\"");
        command.steps = parseNumber<int32_t>(words[4]);
    } else if (words.size() != 3) {
        throw std::invalid_argument("wrong number of words");
    }
    return command;
}

InjectCommand parseKey(const Words& words) {
    return KeyCommand{parseChord(words[1]), parseWord(words[2], keyActions)};
}

// The text is one word, so text with blanks has to be quoted: type "hello world".
InjectCommand parseType(const Words& words) {
    return TypeCommand{words[1]};
}

InjectCommand parsePreedit(const Words& words) {
    // Three words lie within the table's range of two to four but would give a begin without an
    // end.
    if (words.size() == 3)
        throw std::invalid_argument("give both cursor positions or none");
    if (words.size() == 2) {
        // Cursor after the text, as while typing.
        const auto end = static_cast<int32_t>(words[1].size());
        // The position counts bytes, not characters: a letter that takes two bytes in UTF-8 puts
        // the cursor at 2.
        return PreeditCommand{words[1], end, end};
    }
    return PreeditCommand{words[1], parseNumber<int32_t>(words[2]), parseNumber<int32_t>(words[3])};
}

InjectCommand parseCommit(const Words& words) {
    return CommitCommand{words[1]};
}

// The lengths are unsigned, so a negative count is refused while parsing.
InjectCommand parseDeleteSurrounding(const Words& words) {
    return DeleteSurroundingCommand{parseNumber<uint32_t>(words[1]),
                                    parseNumber<uint32_t>(words[2])};
}

InjectCommand parseSync(const Words&) {
    return SyncCommand{};
}

// Both word counts include the command name, so "sync" alone is one word.
struct CommandSyntax {
    const char* usage;
    size_t minWords;
    size_t maxWords;
    InjectCommand (*parse)(const Words&);
};

// The minimum here keeps a parser's indexing in range; lowering it without changing the parser
// would let it read past the end of the words.
const std::map<std::string, CommandSyntax> commandSyntax = {
    {"motion-absolute", {"motion-absolute X Y", 3, 3, &parseMoveTo}},
    {"motion", {"motion DX DY", 3, 3, &parseMoveBy}},
    {"button", {"button left|right|middle press|release|click", 3, 3, &parseButton}},
    {"scroll", {"scroll vertical|horizontal AMOUNT [discrete STEPS]", 3, 5, &parseScroll}},
    {"key", {"key [ctrl+][shift+][alt+][super+]NAME press|release|tap", 3, 3, &parseKey}},
    {"type", {"type TEXT", 2, 2, &parseType}},
    {"preedit", {"preedit TEXT [CURSOR_BEGIN CURSOR_END]", 2, 4, &parsePreedit}},
    {"commit", {"commit TEXT", 2, 2, &parseCommit}},
    {"delete-surrounding", {"delete-surrounding BEFORE AFTER", 3, 3, &parseDeleteSurrounding}},
    {"sync", {"sync", 1, 1, &parseSync}},
};

// Inherits from the lambdas it is given and merges their call operators into one overload set,
// from which std::visit picks by command type.
template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
// Clang 14 does not deduce aggregate template arguments by itself.
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

} // namespace

std::optional<InjectCommand> parseInjectCommand(const std::string& line) {
    const Words words = splitCommandWords(line);
    // The empty check comes first because words[0] needs a word to exist. A # marks a comment only
    // at the start of the line's first word: "sync # now" has three words and is refused.
    if (words.empty() || words[0].starts_with('#'))
        return std::nullopt;
    const auto syntax = commandSyntax.find(words[0]);
    if (syntax == commandSyntax.end())
        throw std::invalid_argument("unknown command \"" + words[0] + "\"");
    const CommandSyntax& command = syntax->second;
    // From here on the command is known, so errors can carry its usage: "motion 1" gives "wrong
    // number of words (usage: motion DX DY)". Bad quoting and unknown commands fail earlier,
    // without one.
    try {
        if (words.size() < command.minWords || words.size() > command.maxWords)
            throw std::invalid_argument("wrong number of words");
        return command.parse(words);
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(std::string(error.what()) + " (usage: " + command.usage + ")");
    }
}

// There is no catch-all lambda, so a command type added to the variant without a case here does
// not compile.
void runInjectCommand(InputInjector& injector, const InjectCommand& command) {
    std::visit(
        Overloaded{
            [&](const MoveToCommand& c) { injector.moveTo(c.x, c.y); },
            [&](const MoveByCommand& c) { injector.moveBy(c.dx, c.dy); },
            [&](const ButtonCommand& c) { injector.button(c.button, c.action); },
            [&](const ScrollCommand& c) { injector.scroll(c.axis, c.amount, c.steps); },
            [&](const KeyCommand& c) { injector.key(c.chord, c.action); },
            [&](const TypeCommand& c) { injector.type(c.text); },
            [&](const PreeditCommand& c) { injector.preedit(c.text, c.cursorBegin, c.cursorEnd); },
            [&](const CommitCommand& c) { injector.commit(c.text); },
            [&](const DeleteSurroundingCommand& c) {
                injector.deleteSurrounding(c.beforeLength, c.afterLength);
            },
            [&](const SyncCommand&) { injector.sync(); },
        },
        command);
}

} // namespace TeskTest
