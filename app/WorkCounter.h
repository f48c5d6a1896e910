#pragma once

#include <cstdint>

namespace Vorel {

// Units of work done (list entries scanned, elements placed, entries
// compared), counted where the work happens so that a test can tell a cost
// that grows with the work asked for from one that grows faster, without
// timing anything. An add per loop is cheap enough to leave in.
class WorkCounter {
public:
    void add(uint64_t units) { total += units; }
    uint64_t count() const { return total; }

private:
    uint64_t total = 0;
};

} // namespace Vorel
