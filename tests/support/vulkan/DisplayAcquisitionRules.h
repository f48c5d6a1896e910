#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace TeskTest {

// The layer's two rules for acquiring emulated displays, the parameter of
// every raw suite that drives more than one display: the common drivers'
// one acquisition per GPU, and the extension's one per display.
inline auto displayAcquisitionRules() {
    return ::testing::Values(std::string("per-gpu"), std::string("per-display"));
}

// "PerGpu", "PerDisplay": the rule as part of a test's name.
inline std::string displayAcquisitionName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    bool upper = true;
    for (const char letter : info.param) {
        if (letter == '-') {
            upper = true;
            continue;
        }
        name.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))
                             : letter);
        upper = false;
    }
    return name;
}

} // namespace TeskTest
