#pragma once

#include <map>
#include <string>
#include <vector>

namespace TeskTest {

// One answer line of the test compositor's control socket: "ok" followed by
// words and key=value fields, or "error <reason>".
class CompositorAnswer {
public:
    // Parses a line without its line feed; quoted words are unquoted.
    static CompositorAnswer parse(const std::string& line);

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const std::string& line() const { return line_; }
    // The words after "ok" that are not key=value fields.
    const std::vector<std::string>& words() const { return words_; }
    bool has(const std::string& key) const { return fields_.count(key) != 0; }
    // Throw std::out_of_range when the field is missing or not a number.
    const std::string& text(const std::string& key) const;
    long long integer(const std::string& key) const;
    double number(const std::string& key) const;

private:
    bool ok_ = false;
    std::string line_;
    std::string error_;
    std::vector<std::string> words_;
    std::map<std::string, std::string> fields_;
};

} // namespace TeskTest
