/*
 * Lets scripts switch, reset and read the process-wide profiler. The switching functions act
 * directly on the shared instance, while snapshot takes a native snapshot and builds script
 * objects from it, with counters and gauges as arrays in the snapshot's order. Those objects hold
 * copied numbers and strings, so later measurements do not change a result a script has kept.
 */
#include "scripting/ProfilerModule.h"

#include "app/Profiler.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Convert.h"

#include <cstdint>
#include <vector>

namespace Module {

namespace {

// Exact up to 2^53; integral values within the int32 range become integers.
qjs::Value number(JSContext* ctx, double value) {
    return {ctx, qjs::Convert<double>::toJs(ctx, value)};
}

// Dividing as a double keeps the fraction: 1500 microseconds become 1.5.
qjs::Value milliseconds(JSContext* ctx, uint64_t microseconds) {
    return number(ctx, static_cast<double>(microseconds) / 1000.0);
}

qjs::Value newObject(JSContext* ctx) {
    return qjs::Value::checked(ctx, JS_NewObject(ctx));
}

// The native counter holds its times in microseconds; scripts get them in milliseconds, as the Ms
// names say.
qjs::Value counterObject(JSContext* ctx, const Vorel::ProfileCounterSnapshot& counter) {
    qjs::Value object = newObject(ctx);
    object.setProperty("thread", qjs::newString(ctx, counter.thread));
    object.setProperty("name", qjs::newString(ctx, counter.name));
    object.setProperty("calls", number(ctx, static_cast<double>(counter.calls)));
    object.setProperty("totalMs", milliseconds(ctx, counter.totalUs));
    object.setProperty("maxMs", milliseconds(ctx, counter.maxUs));
    object.setProperty("lastMs", milliseconds(ctx, counter.lastUs));
    return object;
}

qjs::Value gaugeObject(JSContext* ctx, const Vorel::ProfileGaugeSnapshot& gauge) {
    qjs::Value object = newObject(ctx);
    object.setProperty("name", qjs::newString(ctx, gauge.name));
    object.setProperty("current", number(ctx, static_cast<double>(gauge.current)));
    object.setProperty("highWater", number(ctx, static_cast<double>(gauge.highWater)));
    return object;
}

// Builds a dense array from index 0, one converted object per item; an empty vector gives an empty
// array.
template <typename Item>
qjs::Value arrayOf(JSContext* ctx, const std::vector<Item>& items,
                   qjs::Value (*toObject)(JSContext*, const Item&)) {
    qjs::Value array = qjs::Value::checked(ctx, JS_NewArray(ctx));
    uint32_t index = 0;
    for (const Item& item : items) {
        // The engine takes over the element even when the store fails, so it is released to it and
        // must not be freed here again.
        if (JS_SetPropertyUint32(ctx, array.get(), index++, toObject(ctx, item).release()) < 0) {
            throw qjs::exception(ctx);
        }
    }
    return array;
}

qjs::Value snapshotObject(JSContext* ctx, const Vorel::ProfileSnapshot& snapshot) {
    qjs::Value object = newObject(ctx);
    object.setProperty("enabled", {ctx, JS_NewBool(ctx, snapshot.enabled)});
    object.setProperty("elapsedMs", number(ctx, static_cast<double>(snapshot.elapsedUs) / 1000.0));
    object.setProperty("counters", arrayOf(ctx, snapshot.counters, &counterObject));
    object.setProperty("gauges", arrayOf(ctx, snapshot.gauges, &gaugeObject));
    return object;
}

} // namespace

void Profiler(Vorel::Scripting& runtime) {
    runtime.context()
        .addModule("Vorel/Profiler")
        .function("setEnabled",
                  [](bool on) {
                      // The function gives back the requested state, so a script can use the call
                      // as an expression.
                      Vorel::Profiler::instance().setEnabled(on);
                      return on;
                  })
        .function("isEnabled", [] { return Vorel::Profiler::instance().isEnabled(); })
        .function("reset", [] { Vorel::Profiler::instance().reset(); })
        .function("snapshot", [&runtime] {
            return snapshotObject(runtime.contextHandle(), Vorel::Profiler::instance().snapshot());
        });
}

} // namespace Module
