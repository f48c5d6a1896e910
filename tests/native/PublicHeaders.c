/* The public headers of the C API, each on its own, compiled as C: a native
 * module written in C includes them so, and their record layouts are checked
 * by their own static assertions. */
#include "native/tesk_ui.h"

#include "native/tesk_renderer.h"

#include "native/vorel_renderable.h"

#include "native/vorel_plugin.h"
