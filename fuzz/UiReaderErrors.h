#pragma once

#include <string>

// Whether text is one of the errors the UI module's value and option readers
// throw for a bad value: all that may escape them.
bool isUiReaderError(const std::string& text);
