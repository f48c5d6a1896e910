/* Offers the high layer's value to includers; repeated inclusion merely redeclares it. */
int highValue();
