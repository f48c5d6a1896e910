#pragma once

#include "AssetDirectory.h"

#include <string>

// Every file of examples/<name> (relative path → content), to run the
// example as a test script with its assets beside it.
AssetDirectory::Files exampleFiles(const std::string& name);
