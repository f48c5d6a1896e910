/*
 * Supplies the constant 1 that highValue adds to, using no higher layer.
 */
#include "low/Low.h"

int lowValue() {
    return 1;
}
