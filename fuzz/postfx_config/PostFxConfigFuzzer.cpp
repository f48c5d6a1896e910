// Script objects of every shape read as post-processing settings: a whole
// configuration, a parameter map or one parameter value. A reading returns
// with no exception left pending or throws the script's own exception, and
// reading the same object twice gives the same result.

#include "FuzzCheck.h"
#include "PostFxText.h"
#include "ScriptObjectSource.h"
#include "ScriptReaderRuntime.h"
#include "modules/compositor/PostFxReader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptReaderRuntime runtime;
    JSContext* ctx = runtime.ctx();
    FuzzedDataProvider input(data, size);
    const int reader = input.ConsumeIntegralInRange(0, 2);
    ScriptObjectSource source(input);
    const qjs::Value value =
        runtime.evaluate(input.ConsumeBool() ? source.object() : source.value());
    const auto read = [&]() -> std::string {
        if (reader == 0) {
            return postFxText(Module::readPostFxConfig(ctx, value.get()));
        }
        if (reader == 1) {
            return postFxText(Module::readPostFxParams(ctx, value.get()));
        }
        return postFxText(Module::readPostFxParamValue(ctx, value.get()));
    };
    const std::string first = runtime.outcome(read);
    fuzzCheck(runtime.outcome(read) == first, "reading twice gives the same result");
    return 0;
}
