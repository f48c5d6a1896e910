/*
 * Formats the announcement of an output; the refresh rate comes in millihertz, so 59940 prints as
 * 59.94.
 */
#include "platform/raw/RawOutputLine.h"

#include <sstream>

namespace Tesk {

std::string rawOutputLine(const OutputMetadata& metadata) {
    std::ostringstream line;
    line << "[raw-output] " << metadata.name << ' ' << metadata.width << 'x' << metadata.height
         << " @ " << metadata.refreshMilliHz / 1000.0 << " Hz";
    return line.str();
}

} // namespace Tesk
