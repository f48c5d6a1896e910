/* The image C header on its own, compiled as C, as a native module in C
 * includes it. */
#include "images/tesk_image.h"
