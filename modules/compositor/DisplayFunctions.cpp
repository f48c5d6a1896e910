/*
 * Registers the script functions that list displays and input devices, place an output and tie an
 * input device to an output. Each one reads its arguments with the script's context first, so a
 * bad argument throws before a task is queued. The queued task then calls the compositor's C
 * functions without touching script values. For the two listings, task and result callback share
 * one vector: the task fills it and the callback turns it into a script array.
 */
#include "modules/compositor/DisplayFunctions.h"

#include "compositor/tesk_compositor.h"
#include "modules/compositor/ArrayBuilder.h"
#include "modules/compositor/DisplayListing.h"
#include "modules/compositor/DisplayRecords.h"
#include "modules/compositor/ExportTable.h"
#include "modules/compositor/MainThreadResults.h"
#include "modules/compositor/ScriptErrors.h"
#include "scripting/Scripting.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Module {

namespace {

using Vorel::AsyncResult;

// Handed unchanged to tesk_list_displays_for_backend, so both values must agree with the
// compositor's own numbering.
constexpr int32_t waylandBackend = 0;
constexpr int32_t drmBackend = 1;

struct OutputPosition {
    int32_t x = 0;
    int32_t y = 0;
};

// Null, undefined, a falsy backend: Wayland.
int32_t outputBackend(JSContext* ctx, JSValueConst options) {
    if (JS_IsNull(options) || JS_IsUndefined(options)) {
        return waylandBackend;
    }
    const qjs::Value backend = qjs::Value::borrow(ctx, options).property("backend");
    if (!qjs::Convert<bool>::fromJs(ctx, backend.get())) {
        return waylandBackend;
    }
    // The match is exact: "drm" is accepted, while "DRM" ends in the RangeError below.
    const std::string name = backend.toString();
    if (name == "wayland") {
        return waylandBackend;
    }
    if (name == "drm") {
        return drmBackend;
    }
    // Must not return, since no return statement follows.
    throwRangeError(ctx, "Unknown output backend");
}

// Reads one coordinate as a double and accepts whole numbers in the int32 range: -1920 passes,
// while 1.5, NaN and 2147483648 throw. The check has to come before the cast, because casting a
// double outside the range is undefined behaviour.
int32_t int32Coordinate(JSContext* ctx, const qjs::Value& position, const char* name) {
    const double value = qjs::Convert<double>::fromJs(ctx, position.property(name).get());
    if (!std::isfinite(value) || std::trunc(value) != value || value < INT32_MIN ||
        value > INT32_MAX) {
        throwRangeError(ctx, "Output position must contain int32 coordinates");
    }
    return static_cast<int32_t>(value);
}

OutputPosition readPosition(JSContext* ctx, JSValueConst value) {
    const qjs::Value position = qjs::Value::borrow(ctx, value);
    OutputPosition read;
    read.x = int32Coordinate(ctx, position, "x");
    read.y = int32Coordinate(ctx, position, "y");
    return read;
}

// Converts records in order with toJs, which is inputDeviceToJs or displayToJs. Needs the script's
// context, so it runs in the result callback and not in the task.
template <typename Record, typename ToJs>
qjs::Value recordsToJs(JSContext* ctx, const std::vector<Record>& records, ToJs toJs) {
    ArrayBuilder array(ctx);
    for (const Record& record : records) {
        array.push(toJs(ctx, record));
    }
    return array.array;
}

AsyncResult listInputDevices(std::vector<TeskInputDeviceInfo>& records) {
    // A null buffer with capacity 0 asks only for the count; a negative count means failure, while
    // 0 is a success with an empty list.
    const int32_t count = tesk_list_input_devices(nullptr, 0);
    if (count < 0) {
        return AsyncResult::failure("Raw input session is unavailable");
    }
    records.assign(static_cast<std::size_t>(count), TeskInputDeviceInfo{});
    if (count > 0) {
        // Devices that went away since the count leave zero-filled records.
        tesk_list_input_devices(records.data(), count);
    }
    return AsyncResult::success();
}

} // namespace

void addDisplayFunctions(ExportTable& table, Vorel::Scripting& runtime) {
    Vorel::Scripting* r = &runtime;
    table.add("setOutputPosition", [r](uint32_t id, qjs::Value position) {
        const OutputPosition at = readPosition(r->contextHandle(), position.get());
        // Captures plain copies, because the task outlives this call and must not hold the
        // script's position object.
        return r->enqueueAsyncTask([id, at] {
            return confirmed(tesk_set_output_position(id, at.x, at.y),
                             "Invalid or overlapping raw output position");
        });
    });
    table.add("setInputDeviceOutput", [r](std::string device, std::string output) {
        // The task owns copies of both strings, which keeps the c_str pointers valid during the
        // call.
        return r->enqueueAsyncTask([device, output] {
            return confirmed(tesk_set_input_device_output(device.c_str(), output.c_str()),
                             "Unknown raw input device or output");
        });
    });
    table.add("listInputDevices", [r] {
        // Shared ownership keeps the vector alive after this function returns, until both
        // callbacks are done with it.
        auto records = std::make_shared<std::vector<TeskInputDeviceInfo>>();
        return r->enqueueAsyncTask([records] { return listInputDevices(*records); },
                                   [records](Vorel::Scripting& scripting, const AsyncResult&) {
                                       return recordsToJs(scripting.contextHandle(), *records,
                                                          inputDeviceToJs);
                                   });
    });
    table.add("listDisplays", [r](qjs::Value options) {
        // Read here and not in the task, as it needs the script's context and may throw.
        const int32_t backend = outputBackend(r->contextHandle(), options.get());
        auto records = std::make_shared<std::vector<TeskDisplayInfo>>();
        return r->enqueueAsyncTask(
            [backend, records] {
                // listDisplayRecords calls its lister with a buffer and a capacity only, so this
                // lambda adds the backend.
                return listDisplayRecords(
                    [backend](TeskDisplayInfo* out, int32_t capacity) {
                        return tesk_list_displays_for_backend(backend, out, capacity);
                    },
                    *records);
            },
            [records](Vorel::Scripting& scripting, const AsyncResult&) {
                return recordsToJs(scripting.contextHandle(), *records, displayToJs);
            });
    });
}

} // namespace Module
