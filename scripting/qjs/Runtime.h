#pragma once

#include "app/SmallBlockPool.h"

#include <quickjs.h>

namespace qjs {

// Owns an engine runtime. Imports that are not already loaded go to the
// importing context's module loader. The engine's memory comes from a
// small-block pool of its own: every script call makes and frees dozens of
// small objects (promises, functions, jobs), thousands at a time in a burst,
// which the general heap serves at several times the cost. Only the thread
// that uses the runtime allocates, so the pool needs no lock.
class Runtime {
public:
    // Throws std::runtime_error "qjs: Cannot create runtime".
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    JSRuntime* get() const { return rt; }

private:
    // Declared first: the engine frees its last block when the runtime goes.
    Vorel::SmallBlockPool pool;
    JSRuntime* rt;
};

} // namespace qjs
