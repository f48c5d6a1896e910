/*
 * Keeps one entry per id that has failed since its last success; time comes from the caller, and
 * an entry whose wait has run out stays, so that the next failure still lengthens the delay.
 */
#include "compositor/RawBackOff.h"

#include <algorithm>

namespace Tesk {

namespace {

constexpr std::uint32_t firstDelayMs = 100;
constexpr std::uint32_t longestDelayMs = 1000;

} // namespace

bool RawBackOff::waiting(std::uint32_t id, double nowMs) const {
    const auto found = entries.find(id);
    return found != entries.end() && found->second.retryAtMs > nowMs;
}

void RawBackOff::succeeded(std::uint32_t id) {
    entries.erase(id);
}

void RawBackOff::failed(std::uint32_t id, double nowMs) {
    Entry& entry = entries[id];
    // A delay of 0 marks a new entry. Failures in a row wait 100, 200, 400, 800 and then 1000 ms.
    entry.delayMs = entry.delayMs == 0 ? firstDelayMs : std::min(2 * entry.delayMs, longestDelayMs);
    entry.retryAtMs = nowMs + entry.delayMs;
}

std::optional<RawBackOff::Entry> RawBackOff::entry(std::uint32_t id) const {
    const auto found = entries.find(id);
    if (found == entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

void RawBackOff::erase(std::uint32_t id) {
    entries.erase(id);
}

void RawBackOff::clear() {
    entries.clear();
}

} // namespace Tesk
