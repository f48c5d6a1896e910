#pragma once

#include <cctype>
#include <string>

namespace TeskTest {

// Names parameterised test cases after their `name` field, in the letters,
// digits and '_' that gtest allows ("ctrl+a" becomes "ctrl_a").
struct CaseName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    }
};

} // namespace TeskTest
