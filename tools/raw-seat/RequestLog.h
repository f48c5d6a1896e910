#pragma once

#include <string>
#include <vector>

namespace TeskRawSeat {

// Every request the product made of the stand-in, in order, one line each
// (format in README.md). Guarded by the seat's lock.
class RequestLog {
public:
    // Adds "<what> = <result>", the result being 0 or the name of the error
    // number of a negated errno value.
    void add(const std::string& what, int result);
    void addNote(const std::string& line);
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// "EBUSY" and the like for the error numbers the stand-in gives; the
// decimal number for any other.
std::string errorName(int errorNumber);

} // namespace TeskRawSeat
