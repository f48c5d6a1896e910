#pragma once

// What the generated header includes, before the rename below.
#include <wayland-client.h>

// The protocol names an argument "namespace", a C++ keyword.
#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
