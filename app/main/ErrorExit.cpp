/*
 * Forms the outermost catch around the process body: a normal return passes its code straight
 * through, while both handlers fall through to one shared flush.
 */
#include "app/main/ErrorExit.h"

#include "app/Logger.h"

#include <exception>
#include <iostream>

namespace Tesk {

int exitCodeReportingErrors(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    } catch (...) {
        std::cerr << "Unknown error\n";
    }
    flushLogsToConsole();
    std::cout.flush();
    return 1;
}

} // namespace Tesk
