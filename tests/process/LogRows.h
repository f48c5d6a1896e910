#pragma once

#include <string>
#include <vector>

// The log rows of a process's standard output without their time column,
// e.g. "[ info ] text". Lines that do not start with a time (the version
// line, continuation lines of multi-line rows) are left out.
std::vector<std::string> logRowsOf(const std::string& output);

// The same without the rows of debug level, whose presence depends on the build.
std::vector<std::string> logRowsAboveDebug(const std::string& output);

// The rows of error or warning level, which a script that runs well never logs.
std::vector<std::string> troubleRows(const std::vector<std::string>& rows);
