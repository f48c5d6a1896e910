#pragma once

// Layout sizes given as text ("auto", "120", "50%"). Only a leading decimal
// number counts: the C library's conversion would also read "inf", "nan" and
// hexadecimal, which give sizes no layout can use; so would a number beyond
// the float range, which the narrowing makes infinite.

#include <string_view>

namespace Module::UserInterfaceInternal {

struct SizeText {
    float size = 0.0f;
    bool automatic = false;
};

// "auto" is automatic with size 0; otherwise the leading decimal number (after
// white space) as a float, or 0 when there is none or it does not fit a float.
SizeText readSizeText(std::string_view text);

} // namespace Module::UserInterfaceInternal
