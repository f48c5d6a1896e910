#pragma once

// Words of descriptions and the numbers they stand for, compared exactly and
// case-sensitively.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace Module::UserInterfaceInternal {

struct NamedValue {
    std::string_view name;
    int32_t value;
};

// The value of the first name equal to `text`, if any.
std::optional<int32_t> namedValue(std::string_view text, std::initializer_list<NamedValue> names);

// Item and grid alignments: start 0, centre 1, end 2.
inline const std::initializer_list<NamedValue> alignNames{
    {"start", 0}, {"center", 1}, {"centre", 1}, {"end", 2}};
// Justifications: the alignments and space-between 3.
inline const std::initializer_list<NamedValue> justifyNames{
    {"start", 0}, {"center", 1}, {"centre", 1}, {"end", 2}, {"space-between", 3}};

} // namespace Module::UserInterfaceInternal
