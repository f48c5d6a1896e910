/*
 * Turns libzip errors into text, with a fixed fallback; the overload for codes builds a temporary
 * error and uses the other.
 */
#include "assets/ZipError.h"

namespace Vorel {

std::string zipErrorText(zip_error_t* error) {
    const char* text = error == nullptr ? nullptr : zip_error_strerror(error);
    if (text == nullptr || *text == '\0') {
        return "unknown ZIP error";
    }
    return text;
}

std::string zipErrorText(int zipCode, int systemCode) {
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zipCode, systemCode);
    // Copied before zip_error_fini, which may free the text.
    std::string text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace Vorel
