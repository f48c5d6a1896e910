/*
 * Passes the arguments after the program name to runMain and returns the resulting exit code.
 */
#include "app/main/Application.h"
#include "app/main/ErrorExit.h"
#include "app/main/StandardDescriptors.h"

int main(int argc, char** argv) {
    Tesk::openMissingStandardDescriptors();
    return Tesk::exitCodeReportingErrors([&] { return Tesk::runMain({argv + 1, argv + argc}); });
}
