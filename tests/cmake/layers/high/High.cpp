/*
 * Builds its value on the low layer: lowValue() gives 1, so this yields 2.
 */
#include "high/High.h"

#include "low/Low.h"

int highValue() {
    return lowValue() + 1;
}
