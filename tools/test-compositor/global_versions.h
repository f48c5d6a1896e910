#pragma once

#include <stdbool.h>

/* Globals advertised at another version than the compositor implements, so
 * a test can see how a client copes with an older (or a newer) one. SPEC is
 * "INTERFACE=VERSION[,INTERFACE=VERSION...]"; false when it does not parse.
 * Applies to every global created afterwards. */
bool tc_global_versions_set(const char *spec);
