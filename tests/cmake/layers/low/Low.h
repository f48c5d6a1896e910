/* Declares the low layer's value, which High.cpp needs to compute its own. */
int lowValue();
