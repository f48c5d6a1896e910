/*
 * Chains each value into the running hash, with every overload ending in the 64-bit one.
 */
#include "ui/StateHash.h"

#include <bit>

namespace Vorel {

namespace {

constexpr uint64_t golden = 0x9e3779b97f4a7c15ull;
constexpr uint64_t trueWord = 0x9ae16a3b2f90404full;
constexpr uint64_t falseWord = 0x9ddfea08eb382d69ull;

constexpr uint64_t fmix64(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}

} // namespace

StateHash& StateHash::add(uint64_t value) {
    // The added constant makes a zero count: fmix64(0) is 0, so without it adding 0 to a fresh
    // hash would leave the hash at 0.
    hash ^= fmix64(value + golden + (hash << 6) + (hash >> 2));
    return *this;
}

StateHash& StateHash::add(bool value) {
    return add(value ? trueWord : falseWord);
}

StateHash& StateHash::add(float value) {
    return add(static_cast<uint64_t>(std::bit_cast<uint32_t>(value)));
}

StateHash& StateHash::add(int32_t value) {
    return add(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

StateHash& StateHash::addByte(bool value) {
    return add(static_cast<uint64_t>(value ? 1 : 0));
}

} // namespace Vorel
