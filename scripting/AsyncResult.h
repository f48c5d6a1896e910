#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Vorel {

// The outcome of native work requested by a script; a plain value that is
// copied or moved between threads, never shared.
struct AsyncResult {
    // The alternatives and their order are fixed: callers rely on the index.
    using Value = std::variant<std::monostate, bool, int32_t, uint32_t, int64_t, uint64_t, double,
                               std::string, std::vector<std::string>, std::vector<uint8_t>>;

    bool ok = false;
    Value value;
    // Empty when no text was given.
    std::string error;

    static AsyncResult success(Value value = {}) { return {true, std::move(value), {}}; }
    static AsyncResult failure(std::string error) { return {false, {}, std::move(error)}; }
};

} // namespace Vorel
