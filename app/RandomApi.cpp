#include "app/CApiGuard.h"
#include "app/Random.h"
#include "app/tesk_geometry.h"

// A draw fails only if the generator's mutex cannot be taken; the first
// argument is the answer then.

int32_t tesk_random_get_int(int32_t a, int32_t b) {
    return Tesk::guardCApi(a, [&] { return Utility::Random::getInt(a, b); });
}

float tesk_random_get_float(float a, float b) {
    return Tesk::guardCApi(a, [&] { return Utility::Random::getFloat(a, b); });
}

float tesk_random_get_angle(int32_t angle, float spread) {
    return Tesk::guardCApi(static_cast<float>(angle), [&] {
        return Utility::Random::getAngle(Angle::fromDegrees(angle, 1), spread).degrees();
    });
}
