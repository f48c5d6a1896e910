/*
 * Turns script objects into points and boxes. A point is two numeric properties read one after the
 * other; a box is put together from two points, given either as its corners or as its middle and
 * size. Reading a property can run a script getter, so the order of the reads is visible to
 * scripts.
 */
#include "modules/ui/ValueReaders.h"
#include "scripting/qjs/Context.h"

#include <stdexcept>

namespace {

// A property that is absent converts to NaN rather than failing; only a conversion the engine
// refuses, such as a Symbol's, throws.
float numberProperty(JSContext* ctx, JSValueConst object, const char* name) {
    const qjs::Value property = qjs::namedProperty(ctx, object, name);
    double number = 0.0;
    if (JS_ToFloat64(ctx, &number, property.get()) < 0) {
        throw qjs::exception(ctx);
    }
    return static_cast<float>(number);
}

} // namespace

namespace Module::UserInterfaceInternal {

Point readPointProperty(JSContext* ctx, JSValueConst object, const char* name) {
    const qjs::Value property = qjs::namedProperty(ctx, object, name);
    return qjs::Convert<Point>::fromJs(ctx, property.get());
}

} // namespace Module::UserInterfaceInternal

namespace qjs {

Point Convert<Point>::fromJs(JSContext* ctx, JSValueConst value) {
    const float x = numberProperty(ctx, value, "x");
    const float y = numberProperty(ctx, value, "y");
    return {x, y};
}

AABB Convert<AABB>::fromJs(JSContext* ctx, JSValueConst value) {
    using ::Module::UserInterfaceInternal::readPointProperty;
    const Value min = namedProperty(ctx, value, "min");
    const Value max = namedProperty(ctx, value, "max");
    // Corners win when both are given. One corner alone is ignored and the centre form is tried.
    if (!min.isUndefined() && !max.isUndefined()) {
        const Point maxCorner = Convert<Point>::fromJs(ctx, max.get());
        return {Convert<Point>::fromJs(ctx, min.get()), maxCorner};
    }
    Value centre = namedProperty(ctx, value, "centre");
    if (centre.isUndefined()) {
        centre = namedProperty(ctx, value, "center");
    }
    const Value size = namedProperty(ctx, value, "size");
    if (centre.isUndefined() || size.isUndefined()) {
        throw std::runtime_error("AABB: Expected {min,max}, {centre,size}, or {center,size}");
    }
    const Point middle = Convert<Point>::fromJs(ctx, centre.get());
    const Point extent = Convert<Point>::fromJs(ctx, size.get());
    // Centre (10, 20) with size (4, 6) gives half (2, 3), so the corners are (8, 17) and (12, 23).
    const Point half{extent.x * 0.5f, extent.y * 0.5f};
    return {Point{middle.x - half.x, middle.y - half.y},
            Point{middle.x + half.x, middle.y + half.y}};
}

} // namespace qjs
