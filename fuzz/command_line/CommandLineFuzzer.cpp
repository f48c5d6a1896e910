// The executable's command line, arguments separated by NUL bytes. Help and
// parse errors end with the parser's code and a message; otherwise the
// script arguments are the arguments the parser left, in their order.

#include "FuzzCheck.h"
#include "app/main/CommandLine.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> argumentsOf(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    return arguments;
}

bool isSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    auto next = whole.begin();
    for (const std::string& item : part) {
        while (next != whole.end() && *next != item) {
            ++next;
        }
        if (next == whole.end()) {
            return false;
        }
        ++next;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> arguments = argumentsOf(data, size);
    Tesk::CommandLine commandLine;
    std::ostringstream out;
    std::ostringstream err;
    if (commandLine.parse(arguments, out, err)) {
        fuzzCheck(!(out.str() + err.str()).empty(), "help and errors print a message");
        return 0;
    }
    fuzzCheck(isSubsequence(commandLine.options().scriptArguments, arguments),
              "script arguments are given arguments in their order");
    return 0;
}
