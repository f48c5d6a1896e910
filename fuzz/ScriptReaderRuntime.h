#pragma once

#include "scripting/Scripting.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <functional>
#include <string>
#include <vector>

// A script runtime on the fuzzing thread for the readers of script values:
// it evaluates the sources of ScriptObjectSource and runs a reader, checking
// what every reader promises about the script's exceptions.
class ScriptReaderRuntime {
public:
    ScriptReaderRuntime();

    JSContext* ctx() const { return runtime.contextHandle(); }
    qjs::Value evaluate(const std::string& source);
    // What `read` made of the value, or "threw " and the exception it left
    // pending. A read that returns leaves nothing pending; one that throws
    // leaves the script's exception.
    std::string outcome(const std::function<std::string()>& read);

    // A reader of one kind of script value, describing what it read as text.
    using ValueReader = std::function<std::string(JSContext*, JSValueConst)>;
    // Reads a value the input describes with the reader the input picks, twice,
    // and checks that both readings agree.
    void readTwice(FuzzedDataProvider& input, const std::vector<ValueReader>& readers);

private:
    Vorel::Scripting runtime;
};
