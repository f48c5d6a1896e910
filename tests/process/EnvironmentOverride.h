#pragma once

#include <optional>
#include <string>

// Sets an environment variable for the processes started while it lives,
// and puts back what was there before.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const std::string& value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};
