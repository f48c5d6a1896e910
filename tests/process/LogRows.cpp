/*
 * Picks the log rows out of a process's printed text by the time and bracket that open them, and
 * filters those rows by level with their order and duplicates kept.
 */
#include "LogRows.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <sstream>
#include <string_view>

namespace {

bool startsWithTime(std::string_view line) {
    // A d stands for any digit and the rest is literal: "12:34:56 [ info ] x" matches, "12:34 [ "
    // is too short.
    constexpr std::string_view pattern = "dd:dd:dd [ ";
    if (line.size() < pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The cast keeps bytes above 127 from reaching isdigit as negative values, which is
        // undefined.
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (pattern[i] == 'd' ? !digit : line[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string> logRowsOf(const std::string& output) {
    std::vector<std::string> rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (startsWithTime(line)) {
            // Cuts nine characters, so "12:34:56 [ info ] x" becomes "[ info ] x"; the match
            // guarantees at least eleven.
            rows.push_back(line.substr(std::string_view("hh:mm:ss ").size()));
        }
    }
    return rows;
}

std::vector<std::string> logRowsAboveDebug(const std::string& output) {
    const std::vector<std::string> rows = logRowsOf(output);
    std::vector<std::string> shown;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(shown),
                 [](const std::string& row) { return !row.starts_with("[ debug ]"); });
    return shown;
}

std::vector<std::string> troubleRows(const std::vector<std::string>& rows) {
    std::vector<std::string> trouble;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(trouble), [](const std::string& row) {
        return row.starts_with("[ error ]") || row.starts_with("[ warn ]");
    });
    return trouble;
}
