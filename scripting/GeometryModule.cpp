/*
 * Offers bearing and distance calculations to scripts as synchronous functions: each reads two
 * objects with x and y, calls a C function and returns its number directly, with no promise or
 * queued task. One helper creates the exports, as the C functions share a signature.
 */
#include "scripting/GeometryModule.h"

#include "app/Point.h"
#include "app/tesk_geometry.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Convert.h"

namespace Module {

namespace {

using Measure = float (*)(TeskPoint, TeskPoint);

// Reads x, then y, each by ToNumber; a NaN coordinate makes the point (0, 0).
TeskPoint pointFrom(JSContext* ctx, JSValueConst value) {
    const qjs::Value point = qjs::Value::borrow(ctx, value);
    const float x = qjs::Convert<float>::fromJs(ctx, point.property("x").get());
    const float y = qjs::Convert<float>::fromJs(ctx, point.property("y").get());
    // Passing through Point applies the NaN rule to both coordinates together: an object with x =
    // 3 and no y reads y as NaN and becomes (0, 0), not (3, 0).
    const Point validated(x, y);
    return {validated.x, validated.y};
}

void addGeometryExport(qjs::Module& module, JSContext* ctx, const char* name, Measure measure) {
    module.add(name, qjs::newRawFunction(
                         ctx, name, 2,
                         [measure](JSContext* c, JSValueConst, int argc, JSValueConst* argv) {
                             // The first point's getters run before a missing second
                             // point is reported.
                             const TeskPoint a = argc > 0 ? pointFrom(c, argv[0]) : TeskPoint{};
                             // Must not return when fewer than two arguments were given, as
                             // argv[1] is read right after. With no arguments, the first point
                             // above stays at its default and argv is not touched.
                             qjs::requireArguments(c, argc, 2);
                             const TeskPoint b = pointFrom(c, argv[1]);
                             return qjs::Convert<float>::toJs(c, measure(a, b));
                         }));
}

} // namespace

void Geometry(Vorel::Scripting& runtime) {
    JSContext* ctx = runtime.contextHandle();
    qjs::Module& module = runtime.context().addModule("Vorel/Geometry");
    addGeometryExport(module, ctx, "bearing", &tesk_geometry_bearing);
    addGeometryExport(module, ctx, "bearingTo", &tesk_geometry_bearing_to);
    addGeometryExport(module, ctx, "distance", &tesk_geometry_distance);
}

} // namespace Module
