#pragma once

#include <cstdint>

namespace Vorel {

// Folds values into one 64-bit summary: each value passes through the 64-bit
// MurmurHash3 finaliser together with the running hash, so that any change
// of any value, or of their order, changes the result.
class StateHash {
public:
    StateHash& add(uint64_t value);
    StateHash& add(bool value);
    // The bit pattern: 0.0 and -0.0 differ, every NaN pattern is its own value.
    StateHash& add(float value);
    // Sign-extended.
    StateHash& add(int32_t value);
    // A flag taken as the number 0 or 1.
    StateHash& addByte(bool value);

    uint64_t value() const { return hash; }

private:
    uint64_t hash = 0;
};

} // namespace Vorel
