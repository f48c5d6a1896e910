/*
 * Reads the process's memory, descriptor and thread figures afresh on each call, from procfs and
 * glibc's allocator, and measures elapsed time on the steady clock.
 */
#include "bench/compositor/ProcessFigures.h"

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace TeskBench {

namespace {

long entriesOf(const char* directory) {
    const auto entries = std::filesystem::directory_iterator(directory);
    return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
}

} // namespace

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    // statm counts pages: with 4096-byte pages, 1000 resident pages give 4000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long heapKiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

long heapFreeKiB() {
    return static_cast<long>(mallinfo2().fordblks / 1024);
}

long openDescriptors() {
    // The listing holds a descriptor of its own while it counts, the same one extra in each
    // reading.
    return entriesOf("/proc/self/fd");
}

long threadCount() {
    return entriesOf("/proc/self/task");
}

} // namespace TeskBench
