#pragma once

#include <quickjs.h>

namespace qjs {

// Owns an engine runtime. Imports that are not already loaded go to the
// importing context's module loader.
class Runtime {
public:
    // Throws std::runtime_error "qjs: Cannot create runtime".
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    JSRuntime* get() const { return rt; }

private:
    JSRuntime* rt;
};

} // namespace qjs
