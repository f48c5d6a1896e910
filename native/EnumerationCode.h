#pragma once

namespace Vorel {

// An enumeration code given to a UI C function as stored: codes from 0 to
// `last` as they are, anything else as the default 0.
constexpr int enumerationCode(int code, int last) {
    return code >= 0 && code <= last ? code : 0;
}

} // namespace Vorel
