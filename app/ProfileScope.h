#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace Vorel {

// Adds the duration of its own lifetime to the profiler's counter of
// (category, name). While profiling is off it costs one flag read: nothing is
// copied and the clock is not read.
class ProfileScope {
public:
    ProfileScope(const std::string& category, const std::string& name);
    ProfileScope(const std::string& category, const char* name);
    ~ProfileScope();

    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    void begin(const std::string& scopeCategory, std::string_view scopeName);

    bool enabled;
    std::string category;
    std::string name;
    std::chrono::steady_clock::time_point start{};
};

} // namespace Vorel
