#pragma once

#include "app/Debug.h"

#include <ostream>

// The stream of the wayland debug channel; its lines begin "[wayland] ".
inline std::ostream& waylandDebug() {
    return Vorel::Debug::stream(Vorel::Debug::Channel::Wayland);
}
