/*
 * Depends on the high layer through the include alone, calling nothing from it.
 */
#include "high/High.h"

int lowUsingAHigherHeader() {
    return 0;
}
