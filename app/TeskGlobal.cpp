/*
 * Keeps one process-wide record of services, copied in by the scope that installs it and reset by
 * that scope's destructor; a second install throws and leaves the first untouched.
 */
#include "app/TeskGlobal.h"

#include <stdexcept>

namespace TeskGlobal {

namespace {
bool installed = false;
Services activeServices;
} // namespace

Services& services() {
    return activeServices;
}

bool hasServices() {
    return installed;
}

ScopedServices::ScopedServices(const Services& services) {
    if (installed) {
        throw std::logic_error("Tesk services are already installed");
    }
    owns = true;
    installed = true;
    activeServices = services;
}

ScopedServices::~ScopedServices() {
    if (owns) {
        activeServices = Services{};
        installed = false;
    }
}

} // namespace TeskGlobal
