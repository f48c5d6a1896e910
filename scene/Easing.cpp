/*
 * Turns an animation fraction into its eased value by numeric code: 1 to 3 give quadratic in, out
 * and in-out curves, 4 to 12 the higher powers built from the helpers here, and other codes return
 * t unchanged.
 */
#include "scene/Easing.h"

namespace Vorel {

namespace {

double power(double t, int n) {
    double result = 1.0;
    for (int i = 0; i < n; ++i) {
        result *= t;
    }
    return result;
}

double easeIn(double t, int n) {
    return power(t, n);
}

double easeOut(double t, int n) {
    // (t - 1)^n + 1 for odd n, 1 - (t - 1)^n for even n.
    const double shifted = power(t - 1.0, n);
    return n % 2 == 1 ? shifted + 1.0 : 1.0 - shifted;
}

double easeInOut(double t, int n) {
    // The scale makes the halves meet in the middle: for n = 3 it is 4, and 4 * 0.5^3 = 0.5.
    const double scale = power(2.0, n - 1);
    if (t < 0.5) {
        return scale * power(t, n);
    }
    const double shifted = scale * power(t - 1.0, n);
    return n % 2 == 1 ? shifted + 1.0 : 1.0 - shifted;
}

} // namespace

double ease(std::int32_t easing, double t) {
    if (easing == 2) {
        return (2.0 - t) * t;
    }
    if (easing == 3) {
        return t < 0.5 ? 2.0 * t * t : (4.0 - 2.0 * t) * t - 1.0;
    }
    if (easing == 1) {
        return easeIn(t, 2);
    }
    if (easing < 4 || easing > 12) {
        return t;
    }
    // From 4 on: in, out, in-out for the powers 3, 4 and 5.
    const int n = 3 + (easing - 4) / 3;
    // Code 9 gives n = 3 + 5 / 3 = 4 and remainder 2, the in-out curve of power 4.
    switch ((easing - 4) % 3) {
    case 0:
        return easeIn(t, n);
    case 1:
        return easeOut(t, n);
    default:
        return easeInOut(t, n);
    }
}

} // namespace Vorel
