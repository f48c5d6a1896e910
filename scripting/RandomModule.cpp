#include "scripting/RandomModule.h"

#include "app/tesk_geometry.h"
#include "scripting/Scripting.h"

namespace Module {

void Random(Vorel::Scripting& runtime) {
    // The binding layer's conversions are exactly those of the C parameters:
    // ToInt32 for integers, ToNumber narrowed to float for the rest.
    runtime.context()
        .addModule("Vorel/Random")
        .function("getInt", &tesk_random_get_int)
        .function("getFloat", &tesk_random_get_float)
        .function("getAngle", &tesk_random_get_angle);
}

} // namespace Module
