/*
 * Forwards ioctl, fstat and fstat64 to the next definition in the lookup order, each through its
 * own pointer, cached on first use.
 */
#include "tools/raw-seat/RealLibc.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace TeskRawSeat {
namespace {

// Looked up on first use: a sanitizer runtime may call fstat before this
// library's constructors have run.
template <typename Function>
Function nextDefinition(std::atomic<Function>& cache, const char* name) {
    Function found = cache.load(std::memory_order_acquire);
    if (!found) {
        // Threads may race to this point without a lock: each looks up the same name and stores
        // the same address.
        found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        cache.store(found, std::memory_order_release);
    }
    return found;
}

using IoctlFunction = int (*)(int, unsigned long, ...);
using FstatFunction = int (*)(int, struct stat*);
using Fstat64Function = int (*)(int, struct stat64*);

// Constant-initialized, so the caches already hold null before any constructor has run.
std::atomic<IoctlFunction> ioctlCache{nullptr};
std::atomic<FstatFunction> fstatCache{nullptr};
std::atomic<Fstat64Function> fstat64Cache{nullptr};

} // namespace

int realIoctl(int descriptor, unsigned long request, void* argument) {
    const auto next = nextDefinition(ioctlCache, "ioctl");
    // A failed lookup leaves null in the cache, so a later call tries again; this one reports -1
    // with errno set, like a failed system call.
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(descriptor, request, argument);
}

int realFstat(int descriptor, struct stat* status) {
    const auto next = nextDefinition(fstatCache, "fstat");
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(descriptor, status);
}

int realFstat64(int descriptor, struct stat64* status) {
    const auto next = nextDefinition(fstat64Cache, "fstat64");
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(descriptor, status);
}

} // namespace TeskRawSeat
