/*
 * Declares the text command layer of the injector: parseInjectCommand() turns one line into plain
 * data, and runInjectCommand() applies that data to an InputInjector. InjectCommand holds one
 * alternative at a time, so the kind of command is the variant's active type and needs no separate
 * tag. The defaulted comparisons go member by member, so two commands are equal when they have the
 * same kind and equal fields.
 */
#pragma once

#include "tools/input-injector/InjectTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace TeskTest {

// The injector is only taken by reference here, so a forward declaration is enough and users of
// the parsed data do not pull in its headers.
class InputInjector;

// One line of the tesk-inject command language (README.md).
struct MoveToCommand {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const MoveToCommand&) const = default;
};
struct MoveByCommand {
    double dx = 0;
    double dy = 0;
    bool operator==(const MoveByCommand&) const = default;
};
struct ButtonCommand {
    PointerButton button = PointerButton::Left;
    PressAction action = PressAction::PressAndRelease;
    bool operator==(const ButtonCommand&) const = default;
};
struct ScrollCommand {
    ScrollAxis axis = ScrollAxis::Vertical;
    double amount = 0;
    // Empty means that no step count was given, which differs from a count of 0;
    // InputInjector::scroll() takes the same optional.
    std::optional<int32_t> steps;
    bool operator==(const ScrollCommand&) const = default;
};
struct KeyCommand {
    KeyChord chord;
    PressAction action = PressAction::PressAndRelease;
    bool operator==(const KeyCommand&) const = default;
};
struct TypeCommand {
    std::string text;
    bool operator==(const TypeCommand&) const = default;
};
struct PreeditCommand {
    std::string text;
    int32_t cursorBegin = 0;
    int32_t cursorEnd = 0;
    bool operator==(const PreeditCommand&) const = default;
};
struct CommitCommand {
    std::string text;
    bool operator==(const CommitCommand&) const = default;
};
struct DeleteSurroundingCommand {
    uint32_t beforeLength = 0;
    uint32_t afterLength = 0;
    bool operator==(const DeleteSurroundingCommand&) const = default;
};
struct SyncCommand {
    bool operator==(const SyncCommand&) const = default;
};

using InjectCommand =
    std::variant<MoveToCommand, MoveByCommand, ButtonCommand, ScrollCommand, KeyCommand,
                 TypeCommand, PreeditCommand, CommitCommand, DeleteSurroundingCommand, SyncCommand>;

// Nothing for a blank line or a comment; throws std::invalid_argument with
// the command's usage for a malformed line.
std::optional<InjectCommand> parseInjectCommand(const std::string& line);
void runInjectCommand(InputInjector& injector, const InjectCommand& command);

} // namespace TeskTest
