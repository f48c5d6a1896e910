#pragma once

#include <bit>
#include <cstdint>

namespace Vorel {

// Folds values into one 64-bit summary: each value passes through the 64-bit
// MurmurHash3 finaliser together with the running hash, so that any change
// of any value, or of their order, changes the result. Inline: a frame folds
// one value per element and child even when nothing changed.
class StateHash {
public:
    StateHash& add(uint64_t value) {
        hash ^= fmix64(value + golden + (hash << 6) + (hash >> 2));
        return *this;
    }
    StateHash& add(bool value) { return add(value ? trueWord : falseWord); }
    // The bit pattern: 0.0 and -0.0 differ, every NaN pattern is its own value.
    StateHash& add(float value) {
        return add(static_cast<uint64_t>(std::bit_cast<uint32_t>(value)));
    }
    // Sign-extended.
    StateHash& add(int32_t value) {
        return add(static_cast<uint64_t>(static_cast<int64_t>(value)));
    }
    // A flag taken as the number 0 or 1.
    StateHash& addByte(bool value) { return add(static_cast<uint64_t>(value ? 1 : 0)); }

    uint64_t value() const { return hash; }

private:
    static constexpr uint64_t golden = 0x9e3779b97f4a7c15ull;
    static constexpr uint64_t trueWord = 0x9ae16a3b2f90404full;
    static constexpr uint64_t falseWord = 0x9ddfea08eb382d69ull;

    static constexpr uint64_t fmix64(uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdull;
        k ^= k >> 33;
        k *= 0xc4ceb9fe1a85ec53ull;
        k ^= k >> 33;
        return k;
    }

    uint64_t hash = 0;
};

} // namespace Vorel
