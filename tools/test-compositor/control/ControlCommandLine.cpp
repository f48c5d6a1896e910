// tesk-compositor-control: speaks the test compositor's control language from
// a shell. With a command as arguments it sends that one command; without, it
// sends each line of standard input. Every answer line is printed; the exit
// status is 0 when every answer was "ok", 1 when one was an error, 2 when the
// socket could not be reached or the arguments were wrong.
//   tesk-compositor-control [--socket PATH] [WORD...]
#include "tools/test-compositor/control/CompositorControl.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: tesk-compositor-control [--socket PATH] [WORD...]\n"
    "Sends one command of the test compositor's control language (the words),\n"
    "or each line of standard input, and prints the answers. The socket defaults\n"
    "to $TESK_COMPOSITOR_CONTROL, which the compositor sets for the command it\n"
    "runs and prints when it is ready.\n";

// A word as the command language reads it: a word holding blanks or quotes is
// quoted, after its "key=" when it has one.
std::string commandWord(const std::string& word) {
    if (word.find_first_of(" \t\n\"\\") == std::string::npos && !word.empty()) {
        return word;
    }
    const auto equals = word.find('=');
    if (equals == std::string::npos) {
        return TeskTest::CompositorControl::quote(word);
    }
    return word.substr(0, equals + 1) + TeskTest::CompositorControl::quote(word.substr(equals + 1));
}

std::string commandOf(const std::vector<std::string>& words) {
    std::string command;
    for (const std::string& word : words) {
        if (!command.empty()) {
            command += ' ';
        }
        command += commandWord(word);
    }
    return command;
}

// "wait MS CONDITION" may take longer than any other answer.
bool sendAndPrint(TeskTest::CompositorControl& control, const std::string& command) {
    const std::string waitPrefix = "wait ";
    if (command.rfind(waitPrefix, 0) == 0) {
        const std::string rest = command.substr(waitPrefix.size());
        const auto blank = rest.find(' ');
        const int timeoutMs = std::stoi(rest.substr(0, blank));
        const bool held =
            control.waitFor(blank == std::string::npos ? "" : rest.substr(blank + 1), timeoutMs);
        std::cout << (held ? "ok" : "error timeout") << std::endl;
        return held;
    }
    const TeskTest::CompositorAnswer answer = control.ask(command);
    std::cout << answer.line() << std::endl;
    return answer.ok();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string socket =
        std::getenv("TESK_COMPOSITOR_CONTROL") ? std::getenv("TESK_COMPOSITOR_CONTROL") : "";
    if (!words.empty() && (words[0] == "-h" || words[0] == "--help")) {
        std::cout << usage;
        return 0;
    }
    if (words.size() >= 2 && words[0] == "--socket") {
        socket = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    if (socket.empty()) {
        std::cerr << usage;
        return 2;
    }
    try {
        TeskTest::CompositorControl control(socket);
        if (!words.empty()) {
            return sendAndPrint(control, commandOf(words)) ? 0 : 1;
        }
        bool allOk = true;
        for (std::string line; std::getline(std::cin, line);) {
            if (!line.empty()) {
                allOk = sendAndPrint(control, line) && allOk;
            }
        }
        return allOk ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "tesk-compositor-control: " << error.what() << "\n";
        return 2;
    }
}
