#include "app/main/Application.h"
#include "app/main/ErrorExit.h"

int main(int argc, char** argv) {
    return Tesk::exitCodeReportingErrors([&] { return Tesk::runMain({argv + 1, argv + argc}); });
}
