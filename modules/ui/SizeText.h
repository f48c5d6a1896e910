#pragma once

// Layout sizes given as text ("auto", "120", "50%"). Only a leading decimal
// number counts: the C library's conversion would also read "inf", "nan" and
// hexadecimal, which give sizes no layout can use.

#include <string_view>

namespace Module::UserInterfaceInternal {

struct SizeText {
    double size = 0.0;
    bool automatic = false;
};

// "auto" is automatic with size 0; otherwise the leading decimal number (after
// white space), or 0 when there is none or it does not fit a double.
SizeText readSizeText(std::string_view text);

} // namespace Module::UserInterfaceInternal
