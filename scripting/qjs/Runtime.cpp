#include "scripting/qjs/Runtime.h"

#include "scripting/qjs/Context.h"

#include <pthread.h>

#include <stdexcept>

namespace qjs {

namespace {

JSModuleDef* loadModule(JSContext* ctx, const char* moduleName, void*) {
    auto& context = Context::from(ctx);
    if (!context.moduleLoader) {
        JS_ThrowReferenceError(ctx, "could not load module '%s'", moduleName);
        return nullptr;
    }
    // The engine's C frames must not be unwound: failures become script exceptions.
    try {
        return context.moduleLoader(ctx, moduleName);
    } catch (...) {
        raiseCurrentException(ctx);
        return nullptr;
    }
}

// What the engine counts for each block beyond its capacity, as its own
// allocator does.
constexpr size_t blockOverhead = 8;

Vorel::SmallBlockPool& poolOf(JSMallocState* state) {
    return *static_cast<Vorel::SmallBlockPool*>(state->opaque);
}

size_t blockCapacity(const void* memory) {
    return Vorel::SmallBlockPool::capacity(memory);
}

// The engine's own accounting (counts, size and limit) kept as its default
// allocator keeps it, so its collector runs as often as with that allocator.
void* poolMalloc(JSMallocState* state, size_t size) {
    if (state->malloc_size + size > state->malloc_limit) {
        return nullptr;
    }
    void* memory = poolOf(state).allocate(size);
    if (!memory) {
        return nullptr;
    }
    ++state->malloc_count;
    state->malloc_size += blockCapacity(memory) + blockOverhead;
    return memory;
}

void poolFree(JSMallocState* state, void* memory) {
    if (!memory) {
        return;
    }
    --state->malloc_count;
    state->malloc_size -= blockCapacity(memory) + blockOverhead;
    poolOf(state).release(memory);
}

void* poolRealloc(JSMallocState* state, void* memory, size_t size) {
    if (!memory) {
        return size == 0 ? nullptr : poolMalloc(state, size);
    }
    const size_t oldCapacity = blockCapacity(memory);
    if (size == 0) {
        poolFree(state, memory);
        return nullptr;
    }
    if (state->malloc_size + size - oldCapacity > state->malloc_limit) {
        return nullptr;
    }
    void* moved = poolOf(state).reallocate(memory, size);
    if (!moved) {
        return nullptr;
    }
    state->malloc_size += blockCapacity(moved) - oldCapacity;
    return moved;
}

constexpr JSMallocFunctions poolFunctions{poolMalloc, poolFree, poolRealloc, blockCapacity};

// GCC says it builds with AddressSanitizer by a macro, clang (before 16) by a feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESK_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TESK_ADDRESS_SANITIZER)
// AddressSanitizer puts a guard zone around every local, so the engine's
// frames take several times their plain size (clang's unoptimised ones most):
// its default limit of 256 KiB then takes the first calls of a small script
// for an overflow. Half the creating thread's stack keeps the other half for
// the native frames between the engine's calls.
void fitStackLimitToSanitizer(JSRuntime* runtime) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return;
    }
    size_t stackBytes = 0;
    pthread_attr_getstacksize(&attributes, &stackBytes);
    pthread_attr_destroy(&attributes);
    JS_SetMaxStackSize(runtime, stackBytes / 2);
}
#else
void fitStackLimitToSanitizer(JSRuntime*) {}
#endif

} // namespace

Runtime::Runtime()
    : rt(JS_NewRuntime2(&poolFunctions, &pool)) {
    if (!rt) {
        throw std::runtime_error("qjs: Cannot create runtime");
    }
    JS_SetModuleLoaderFunc(rt, nullptr, loadModule, nullptr);
    fitStackLimitToSanitizer(rt);
}

Runtime::~Runtime() {
    JS_FreeRuntime(rt);
}

} // namespace qjs
