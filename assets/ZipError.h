#pragma once

#include <zip.h>

#include <string>

namespace Vorel {

// libzip's description of an error, or "unknown ZIP error" when it has none.
std::string zipErrorText(zip_error_t* error);

// The description of a libzip error code with its system error number.
std::string zipErrorText(int zipCode, int systemCode);

} // namespace Vorel
