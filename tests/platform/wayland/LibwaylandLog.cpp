/*
 * Collects libwayland's client log lines in one string shared by the whole process, under a mutex
 * because the handler may run on any thread that uses libwayland; the constructor empties the
 * string and installs the collecting handler, the destructor installs the printing one.
 */
#include "LibwaylandLog.h"

#include <wayland-client.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace TeskTest {
namespace {

std::mutex libwaylandLinesMutex;
std::string libwaylandLines;

void recordLibwaylandLine(const char* format, va_list arguments) {
    // A message longer than 1023 characters is cut there.
    char line[1024];
    std::vsnprintf(line, sizeof line, format, arguments);
    const std::lock_guard<std::mutex> lock(libwaylandLinesMutex);
    libwaylandLines += line;
}

void printLibwaylandLine(const char* format, va_list arguments) {
    std::vfprintf(stderr, format, arguments);
}

} // namespace

LibwaylandLog::LibwaylandLog() {
    const std::lock_guard<std::mutex> lock(libwaylandLinesMutex);
    libwaylandLines.clear();
    wl_log_set_handler_client(&recordLibwaylandLine);
}

LibwaylandLog::~LibwaylandLog() {
    wl_log_set_handler_client(&printLibwaylandLine);
}

std::string LibwaylandLog::text() const {
    const std::lock_guard<std::mutex> lock(libwaylandLinesMutex);
    return libwaylandLines;
}

} // namespace TeskTest
