// Script objects of every shape read as post-processing settings: a whole
// configuration, a parameter map or one parameter value. A reading returns
// with no exception left pending or throws the script's own exception, and
// reading the same object twice gives the same result.

#include "PostFxText.h"
#include "ScriptReaderRuntime.h"
#include "modules/compositor/PostFxReader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptReaderRuntime runtime;
    FuzzedDataProvider input(data, size);
    runtime.readTwice(input,
                      {[](JSContext* ctx, JSValueConst value) {
                           return postFxText(Module::readPostFxConfig(ctx, value));
                       },
                       [](JSContext* ctx, JSValueConst value) {
                           return postFxText(Module::readPostFxParams(ctx, value));
                       },
                       [](JSContext* ctx, JSValueConst value) {
                           return postFxText(Module::readPostFxParamValue(ctx, value));
                       }});
    return 0;
}
