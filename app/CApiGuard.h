#pragma once

#include <exception>
#include <utility>

namespace Tesk {

// Runs the body of an exported C function. No exception may cross the C
// boundary: any escaping one yields the function's failure value instead.
template <typename Result, typename Body>
Result guardCApi(Result failureValue, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failureValue;
    }
}

// The same for functions without a result.
template <typename Body>
void guardCApi(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

} // namespace Tesk
