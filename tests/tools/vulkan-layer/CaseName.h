#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace TeskVulkanLayer {

// Names a parameterised case after its `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

// Prints a case as its name in gtest's output; a test file brings it into
// the namespace of its cases with a using-declaration.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

} // namespace TeskVulkanLayer
