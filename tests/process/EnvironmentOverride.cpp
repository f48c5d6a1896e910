/*
 * Swaps an environment variable's value on construction, and restores or unsets it on destruction.
 */
#include "EnvironmentOverride.h"

#include <cstdlib>

EnvironmentOverride::EnvironmentOverride(const char* name, const std::string& value)
    : name_(name) {
    const char* given = std::getenv(name);
    // Copied before setenv, which may invalidate getenv's pointer.
    saved_ = given ? std::optional<std::string>(given) : std::nullopt;
    setenv(name, value.c_str(), 1);
}

EnvironmentOverride::~EnvironmentOverride() {
    if (saved_) {
        setenv(name_, saved_->c_str(), 1);
    } else {
        unsetenv(name_);
    }
}
