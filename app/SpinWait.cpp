/*
 * Tells whether the first caller's CPU affinity allowed more than one CPU, an answer kept from
 * then on, and issues the processor's spin-wait hint.
 */
#include "app/SpinWait.h"

#include <sched.h>

namespace Vorel {

bool SpinWait::otherThreadsRunMeanwhile() {
    static const bool severalCpus = [] {
        cpu_set_t usable;
        CPU_ZERO(&usable);
        return sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 1;
    }();
    return severalCpus;
}

void SpinWait::pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace Vorel
