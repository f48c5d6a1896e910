#include "app/Version.h"

#include <iostream>

int main() {
    std::cout << Tesk::Version::versionLine() << '\n';
    return 0;
}
