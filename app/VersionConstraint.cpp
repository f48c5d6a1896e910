/*
 * Decides whether a version meets a constraint made of an optional operator and a version number.
 * The text is trimmed, the operator is cut off its front, the rest is trimmed again and parsed,
 * and the two numbers are compared part by part. A step that cannot make sense of the text ends
 * the check with false, so a malformed constraint is not met even under "!=".
 */
#include "app/VersionConstraint.h"

#include "app/Trim.h"

#include <charconv>
#include <compare>
#include <optional>

namespace Tesk {

namespace {

enum class Relation { Equal, NotEqual, Greater, GreaterOrEqual, Less, LessOrEqual };

// Removes a leading operator from `text`; none means equality. Fails when
// the operator is all there is.
std::optional<Relation> takeRelation(std::string_view& text) {
    struct Operator {
        std::string_view symbol;
        Relation relation;
    };
    static constexpr Operator twoCharacter[] = {{">=", Relation::GreaterOrEqual},
                                                {"<=", Relation::LessOrEqual},
                                                {"==", Relation::Equal},
                                                {"!=", Relation::NotEqual}};
    static constexpr Operator oneCharacter[] = {
        {">", Relation::Greater}, {"<", Relation::Less}, {"=", Relation::Equal}};

    // A lone operator character has no version after it and fails here; another single character
    // passes as equality and is refused by parseVersion for want of dots.
    if (text.size() == 1) {
        for (const auto& op : oneCharacter) {
            if (text == op.symbol) {
                return std::nullopt;
            }
        }
        return Relation::Equal;
    }
    // The longer operators go first: if ">" were tried before them, ">=1.2.3" would leave
    // "=1.2.3", which does not parse.
    for (const auto& op : twoCharacter) {
        if (text.starts_with(op.symbol)) {
            text.remove_prefix(2);
            return op.relation;
        }
    }
    for (const auto& op : oneCharacter) {
        if (text.starts_with(op.symbol)) {
            text.remove_prefix(1);
            return op.relation;
        }
    }
    return Relation::Equal;
}

std::optional<int> parseComponent(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    // from_chars would accept a leading minus sign, so only digits are let through to it.
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt; // too large for an int
    }
    return value;
}

// "major.minor.patch", optionally followed by a fourth dot-free component
// that is ignored, and by a pre-release or build suffix.
std::optional<VersionNumber> parseVersion(std::string_view text) {
    // The suffix is cut off and plays no part in the comparison: "0.5.1-beta+build7" counts as
    // 0.5.1.
    const auto suffix = text.find_first_of("+-");
    if (suffix == 0) {
        return std::nullopt;
    }
    const std::string_view core = text.substr(0, suffix);
    const auto firstDot = core.find('.');
    if (firstDot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto secondDot = core.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto thirdDot = core.find('.', secondDot + 1);
    if (thirdDot != std::string_view::npos &&
        core.find('.', thirdDot + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const auto major = parseComponent(core.substr(0, firstDot));
    const auto minor = parseComponent(core.substr(firstDot + 1, secondDot - firstDot - 1));
    const auto patchEnd = thirdDot == std::string_view::npos ? core.size() : thirdDot;
    const auto patch = parseComponent(core.substr(secondDot + 1, patchEnd - secondDot - 1));
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    return VersionNumber{*major, *minor, *patch};
}

bool holds(std::strong_ordering order, Relation relation) {
    switch (relation) {
    case Relation::Equal:
        return order == 0;
    case Relation::NotEqual:
        return order != 0;
    case Relation::Greater:
        return order > 0;
    case Relation::GreaterOrEqual:
        return order >= 0;
    case Relation::Less:
        return order < 0;
    case Relation::LessOrEqual:
        return order <= 0;
    }
    return false;
}

} // namespace

bool satisfiesVersionConstraint(const VersionNumber& version, std::string_view constraint) {
    std::string_view text = Vorel::trim(constraint);
    if (text.empty()) {
        return false;
    }
    const auto relation = takeRelation(text);
    if (!relation) {
        return false;
    }
    text = Vorel::trim(text);
    // A bare two-character operator such as ">=" gets past takeRelation and ends here, with
    // nothing left.
    if (text.empty()) {
        return false;
    }
    const auto required = parseVersion(text);
    if (!required) {
        return false;
    }
    // A later part counts only while the earlier ones are equal: 0.10.0 against 0.9.5 is greater
    // because 10 > 9, whatever the patches are.
    auto order = version.major <=> required->major;
    if (order == 0) {
        order = version.minor <=> required->minor;
    }
    if (order == 0) {
        order = version.patch <=> required->patch;
    }
    return holds(order, *relation);
}

} // namespace Tesk
