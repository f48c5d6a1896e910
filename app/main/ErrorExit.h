#pragma once

#include <functional>

namespace Tesk {

// Runs the process body. An error escaping it goes to standard error as its
// message and a newline; the log rows queued so far are printed and the exit
// code is 1.
int exitCodeReportingErrors(const std::function<int()>& body);

} // namespace Tesk
