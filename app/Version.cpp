/*
 * Builds the one-line version text from the header's constants; the dirty suffix follows the
 * revision without a space.
 */
#include "app/Version.h"

namespace Tesk::Version {

std::string versionLine() {
    std::string line = "Tesk ";
    line += application;
    line += " (build " + std::to_string(applicationBuild) + ", Vorel ";
    line += engine;
    line += ", git ";
    line += gitRevision;
    line += gitDirtySuffix;
    line += ")";
    return line;
}

} // namespace Tesk::Version
