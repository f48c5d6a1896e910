#pragma once

#include <sys/stat.h>

namespace TeskRawSeat {

// The libc functions the stand-in puts itself in front of, found past it in
// the lookup order (dlsym RTLD_NEXT), so that every other descriptor and
// request reaches the system unchanged.
int realIoctl(int descriptor, unsigned long request, void* argument);
int realFstat(int descriptor, struct stat* status);
int realFstat64(int descriptor, struct stat64* status);

} // namespace TeskRawSeat
