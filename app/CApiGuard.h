#pragma once

#include "app/Logger.h"

#include <exception>
#include <string>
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

// The same, logging one error row that names the function and the failure.
template <typename Result, typename Body>
Result guardCApi(const char* function, Result failureValue, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        guardCApi([&] { Logger::error(std::string(function) + " failed: " + error.what()); });
    } catch (...) {
        guardCApi([&] { Logger::error(std::string(function) + " failed"); });
    }
    return failureValue;
}

} // namespace Tesk
