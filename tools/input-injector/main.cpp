// tesk-inject: sends pointer, keyboard and input-method input to a wlroots
// compositor, one command per argument or, without commands, per line of
// standard input. See README.md for the command language.
#include "tools/input-injector/InjectCommand.h"
#include "tools/input-injector/InputInjector.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: tesk-inject [--display NAME] [--output NAME] [COMMAND...]\n"
    "Runs each COMMAND, or each line of standard input when none is given.\n";

struct Invocation {
    TeskTest::InjectorOptions options;
    std::vector<std::string> commands;
};

// Options may stand before, between or after commands, and a repeated one overwrites the earlier
// value. Any other argument, even one starting with dashes, is taken as a command.
Invocation parseArguments(int argc, char** argv) {
    Invocation invocation;
    for (int i = 1; i < argc; ++i) {
        const bool takesValue =
            std::strcmp(argv[i], "--display") == 0 || std::strcmp(argv[i], "--output") == 0;
        // Checked before the value is read: with "--display" last, argv[++i] would be the null
        // pointer that ends argv.
        if (takesValue && i + 1 >= argc)
            throw std::invalid_argument(std::string(argv[i]) + " needs a value");
        if (std::strcmp(argv[i], "--display") == 0)
            invocation.options.displayName = argv[++i];
        else if (std::strcmp(argv[i], "--output") == 0)
            invocation.options.outputName = argv[++i];
        else
            invocation.commands.emplace_back(argv[i]);
    }
    return invocation;
}

// Numbers start at 1 and also count lines that parse to no command. Every failure is rethrown as a
// runtime_error, so even a command's invalid_argument reaches main() as one and prints no usage.
void runLine(TeskTest::InputInjector& injector, const std::string& line, size_t number) {
    try {
        if (const auto command = TeskTest::parseInjectCommand(line))
            TeskTest::runInjectCommand(injector, *command);
    } catch (const std::exception& error) {
        throw std::runtime_error("command " + std::to_string(number) + " (" + line +
                                 "): " + error.what());
    }
}

// Commands run in order on one injector, and the first failure ends the run: later commands and
// the final sync() are skipped.
void run(const Invocation& invocation) {
    TeskTest::InputInjector injector(invocation.options);
    size_t number = 0;
    for (const std::string& command : invocation.commands)
        runLine(injector, command, ++number);
    if (invocation.commands.empty()) {
        // Each line runs as soon as it is read, so a writer can pace the commands.
        for (std::string line; std::getline(std::cin, line);)
            runLine(injector, line, ++number);
    }
    // Leave only once the compositor has handled everything sent.
    injector.sync();
}

} // namespace

int main(int argc, char** argv) {
    try {
        run(parseArguments(argc, argv));
        // Reached only after sync() has returned; both handlers fall through to the return of 1.
        return 0;
    } catch (const std::invalid_argument& error) {
        // This handler must stay ahead of the std::exception one, which would catch the same
        // errors and leave out the usage text.
        std::cerr << "tesk-inject: " << error.what() << "\n" << usage;
    } catch (const std::exception& error) {
        std::cerr << "tesk-inject: " << error.what() << "\n";
    }
    return 1;
}
