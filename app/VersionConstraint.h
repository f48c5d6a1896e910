#pragma once

#include <string_view>

namespace Tesk {

struct VersionNumber {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// True when `version` satisfies a constraint such as ">= 0.5.0" or
// "0.5.1-beta+build7"; any text that does not parse is not satisfied.
bool satisfiesVersionConstraint(const VersionNumber& version, std::string_view constraint);

} // namespace Tesk
