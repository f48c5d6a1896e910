#pragma once

#include <cstdio>
#include <cstdlib>

// A promise of the code under test that the input broke: reported and
// turned into a crash, so that libFuzzer keeps the input.
inline void fuzzCheck(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}
