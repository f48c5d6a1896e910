// Script values of every kind passed through the binding layer's conversions
// into the "Vorel/Geometry" and "Vorel/Random" exports. A call throws or
// returns a number in the export's range: bearings from 0 up to 360,
// distances not negative, draws between their bounds as the exports convert
// them.

#include "FuzzCheck.h"
#include "app/FloatNarrowing.h"
#include "scripting/GeometryModule.h"
#include "scripting/RandomModule.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Convert.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The position is the meaning: checkResult treats 0 and 1 as bearings, 2 as a distance, 3 as
// getInt, 4 as getFloat and the rest as getAngle. A change here must be matched there and in the
// range the entry point draws from.
constexpr const char* exportNames[] = {"bearing", "bearingTo", "distance",
                                       "getInt",  "getFloat",  "getAngle"};

// A runtime on this thread with both modules imported as globals.
class ModuleRuntime {
public:
    ModuleRuntime() {
        // The runtime has to be initialised before the modules are added, and both modules must be
        // in place before the script below imports them.
        runtime.initializeRuntime();
        Module::Geometry(runtime);
        Module::Random(runtime);
        // Static imports need module code, and names imported there are visible only inside that
        // module. Object.assign copies the exports onto globalThis, where exported() looks them up
        // by name.
        runtime.context().eval("import * as Geometry from 'Vorel/Geometry';"
                               "import * as Random from 'Vorel/Random';"
                               "Object.assign(globalThis, Geometry, Random);",
                               "<fuzz>", JS_EVAL_TYPE_MODULE);
    }

    JSContext* ctx() const { return runtime.contextHandle(); }
    qjs::Value exported(const char* name) { return runtime.context().global().property(name); }

private:
    Vorel::Scripting runtime;
};

// Declared ahead because pointFrom and valueFrom call each other.
qjs::Value valueFrom(JSContext* ctx, FuzzedDataProvider& input, int depth);

// Without withY the object has no y at all, which differs from a y that is undefined. The members
// are made one level deeper, so they count towards the depth limit in valueFrom.
qjs::Value pointFrom(JSContext* ctx, FuzzedDataProvider& input, int depth, bool withY) {
    qjs::Value object = qjs::Value::checked(ctx, JS_NewObject(ctx));
    object.setProperty("x", valueFrom(ctx, input, depth + 1));
    if (withY) {
        object.setProperty("y", valueFrom(ctx, input, depth + 1));
    }
    return object;
}

// Numbers of any bit pattern, texts, points, arrays and the other primitives.
qjs::Value valueFrom(JSContext* ctx, FuzzedDataProvider& input, int depth) {
    // Cases 6 to 8 build objects and arrays and are offered only at depths 0 and 1. At depth 2
    // only primitives remain, so a value nests at most two containers.
    switch (input.ConsumeIntegralInRange(0, depth < 2 ? 8 : 5)) {
    case 0:
        // Reinterpreting 64 bits reaches NaNs, infinities and subnormal numbers as well as
        // ordinary ones.
        return {ctx, qjs::Convert<double>::toJs(
                         ctx, std::bit_cast<double>(input.ConsumeIntegral<uint64_t>()))};
    case 1:
        return {ctx, JS_NewInt32(ctx, input.ConsumeIntegral<int32_t>())};
    case 2:
        return qjs::newString(ctx, input.ConsumeRandomLengthString(24));
    case 3:
        return qjs::Value::undefined(ctx);
    case 4:
        return qjs::Value::null(ctx);
    case 5:
        return {ctx, JS_NewBool(ctx, input.ConsumeBool())};
    case 6:
        return pointFrom(ctx, input, depth, true);
    case 7:
        return pointFrom(ctx, input, depth, false);
    default: {
        qjs::Value array = qjs::Value::checked(ctx, JS_NewArray(ctx));
        // JS_SetPropertyUint32 takes over the reference it is given, so release() hands it on;
        // otherwise it would be freed twice. A one-element array matters because script converts
        // [5] to the number 5.
        JS_SetPropertyUint32(ctx, array.get(), 0, valueFrom(ctx, input, depth + 1).release());
        return array;
    }
    }
}

// The values carry no script code, so converting them again has no effect.
int32_t toInt32(JSContext* ctx, const qjs::Value& value) {
    return qjs::Convert<int32_t>::fromJs(ctx, value.get());
}
float toFloat(JSContext* ctx, const qjs::Value& value) {
    return qjs::Convert<float>::fromJs(ctx, value.get());
}

// Judges a returned number by the rule for its export. The bounds are converted from the same
// arguments again, so they are compared as the int32 or float the conversion yields.
void checkResult(JSContext* ctx, int exportIndex, const std::vector<qjs::Value>& arguments,
                 double result) {
    if (exportIndex < 2) {
        fuzzCheck(std::isnan(result) || (result >= 0 && result < 360), "a bearing is in [0, 360)");
    } else if (exportIndex == 2) {
        fuzzCheck(std::isnan(result) || result >= 0, "a distance is not negative");
    } else if (exportIndex == 3) {
        const int32_t a = toInt32(ctx, arguments[0]);
        const int32_t b = toInt32(ctx, arguments[1]);
        // The bounds may come in either order: 7 and -2 allow whole numbers from -2 to 7.
        fuzzCheck(result == std::trunc(result) && result >= std::min(a, b) &&
                      result <= std::max(a, b),
                  "getInt lies between its bounds");
    } else if (exportIndex == 4) {
        const float a = toFloat(ctx, arguments[0]);
        const float b = toFloat(ctx, arguments[1]);
        // If either bound is NaN or infinite, no range is checked.
        fuzzCheck(!std::isfinite(a) || !std::isfinite(b) ||
                      (result >= std::min(a, b) && result <= std::max(a, b)),
                  "getFloat lies between finite bounds");
    } else {
        const double angle = toInt32(ctx, arguments[0]);
        const double spread = std::fabs(toFloat(ctx, arguments[1]));
        // The allowance grows with the operands because float rounding does: near 2e9 neighbouring
        // floats are 128 apart. For angle 90 and spread 10 it is 0.0011, so the result may be up
        // to 10.0011 away.
        const double slack = 1e-6 * (std::fabs(angle) + spread) + 1e-3;
        fuzzCheck(!std::isfinite(spread) || std::fabs(result - angle) <= spread + slack,
                  "getAngle lies within its spread");
    }
}

} // namespace

// Calls one export with 0 to 3 arguments. The count is drawn independently of the export, so calls
// with too few or too many arguments occur as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ModuleRuntime modules;
    JSContext* ctx = modules.ctx();
    FuzzedDataProvider input(data, size);
    const int exportIndex = input.ConsumeIntegralInRange(0, 5);
    const int count = input.ConsumeIntegralInRange(0, 3);
    std::vector<qjs::Value> arguments;
    // These are borrowed handles; arguments owns the references and must stay alive through the
    // call and checkResult.
    std::vector<JSValueConst> argv;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(valueFrom(ctx, input, 0));
        argv.push_back(arguments.back().get());
    }
    const qjs::Value function = modules.exported(exportNames[exportIndex]);
    try {
        const qjs::Value result = function.callWith(count, argv.data());
        double number = 0;
        fuzzCheck(JS_IsNumber(result.get()) && JS_ToFloat64(ctx, &number, result.get()) == 0,
                  "an export returns a number");
        checkResult(ctx, exportIndex, arguments, number);
    } catch (const qjs::exception&) {
        // JS_GetException clears the pending exception and passes its reference to the caller, who
        // must free it. The runtime is static, so an exception left in place would carry over to
        // the next input.
        JS_FreeValue(ctx, JS_GetException(ctx));
    }
    return 0;
}
