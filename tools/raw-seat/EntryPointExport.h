#pragma once

// Marks what the stand-in puts in front of the system libraries, and its
// control calls: everything else of the library stays hidden.
#define TESK_RAW_SEAT_EXPORT __attribute__((visibility("default")))
