// Mounts the executable named by the first argument at "/rom", as the program
// does with itself at start-up, and compares its built-in /rom/tesk/about.txt
// with the source file named by the second argument.

#include "assets/Assets.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <executable> <expected about.txt>\n";
        return 2;
    }
    Vorel::Assets assets{std::string(argv[1])};
    std::string error;
    if (!assets.mountSelf("/rom", &error)) {
        std::cerr << "cannot mount " << argv[1] << ": " << error << '\n';
        return 1;
    }
    std::ifstream source(argv[2], std::ios::binary);
    const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(source),
                                        std::istreambuf_iterator<char>()};
    std::vector<uint8_t> builtIn;
    if (!assets.get(builtIn, "/rom/tesk/about.txt")) {
        std::cerr << "/rom/tesk/about.txt is missing from " << argv[1] << '\n';
        return 1;
    }
    if (builtIn != expected) {
        std::cerr << "/rom/tesk/about.txt differs from " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
