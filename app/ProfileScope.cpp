/*
 * Times a scope from constructor to destructor and records it. The flag is read once at
 * construction, so a scope begun while profiling was off records nothing even if it is switched on
 * meanwhile.
 */
#include "app/ProfileScope.h"

#include "app/Profiler.h"

namespace Vorel {

ProfileScope::ProfileScope(const std::string& category, const std::string& name)
    : enabled(Profiler::instance().isEnabled()) {
    if (enabled) {
        begin(category, name);
    }
}

ProfileScope::ProfileScope(const std::string& category, const char* name)
    : enabled(Profiler::instance().isEnabled()) {
    if (enabled) {
        begin(category, name);
    }
}

ProfileScope::~ProfileScope() {
    if (!enabled) {
        return;
    }
    const auto us = static_cast<uint64_t>(Profiler::microsecondsSince(start));
    Profiler::instance().record(category, name, us);
}

void ProfileScope::begin(const std::string& scopeCategory, std::string_view scopeName) {
    category = scopeCategory;
    name = scopeName;
    // Read last, so copying the strings is not timed.
    start = std::chrono::steady_clock::now();
}

} // namespace Vorel
