/*
 * Turns requests and their results into lines of text, kept in the order of the calls.
 */
#include "tools/raw-seat/RequestLog.h"

#include <cerrno>

namespace TeskRawSeat {

std::string errorName(int errorNumber) {
    switch (errorNumber) {
    case EINVAL: return "EINVAL";
    case EBUSY: return "EBUSY";
    case ENOTTY: return "ENOTTY";
    case ENXIO: return "ENXIO";
    case ENOENT: return "ENOENT";
    case EACCES: return "EACCES";
    case EISDIR: return "EISDIR";
    case EPERM: return "EPERM";
    case EBADF: return "EBADF";
    default: return std::to_string(errorNumber);
    }
}

void RequestLog::add(const std::string& what, int result) {
    // With "x" as the request, -EBUSY gives "x = EBUSY" and 0 gives "x = 0"; a positive result is
    // written in decimal too.
    lines_.push_back(std::string(what).append(" = ").append(result < 0 ? errorName(-result) : std::to_string(result)));
}

void RequestLog::addNote(const std::string& line) {
    lines_.push_back(line);
}

} // namespace TeskRawSeat
