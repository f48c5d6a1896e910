// Script objects of every shape read as the options of the image module's
// load, resize, blur, crop, gradient, encode, hash and render calls. A
// reader either gives its work or throws one of its own RangeErrors or the
// script's exception, never an internal failure (a stop list claiming
// billions of stops included); it reads the same options twice alike; and
// its work, run without windows, answers "Invalid window".

#include "FuzzCheck.h"
#include "ScriptObjectSource.h"
#include "ScriptReaderRuntime.h"
#include "images/ImageScriptReaders.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace {

namespace Readers = Vorel::ImageScriptReaders;
using Reader = std::function<Readers::Work(JSContext*, JSValueConst)>;

// The lambdas fix the leading numbers, so eight functions with different parameters fit one Reader
// type and only the options vary. The fuzzer picks by position: a new entry is reached without
// further changes, but moving entries changes which reader a saved input runs.
const Reader readers[] = {
    [](JSContext* ctx, JSValueConst options) { return Readers::load(ctx, 1, options); },
    [](JSContext* ctx, JSValueConst options) { return Readers::resize(ctx, 1, options); },
    [](JSContext* ctx, JSValueConst options) { return Readers::blur(ctx, 1, options); },
    [](JSContext* ctx, JSValueConst options) { return Readers::crop(ctx, 1, options); },
    [](JSContext* ctx, JSValueConst options) { return Readers::gradient(ctx, 1, options); },
    [](JSContext* ctx, JSValueConst options) { return Readers::encode(ctx, 1, options); },
    [](JSContext* ctx, JSValueConst options) { return Readers::perceptualHash(ctx, 1, options); },
    [](JSContext* ctx, JSValueConst options) { return Readers::render(ctx, 1, 2, options); },
};

// Every option the readers know.
constexpr const char* optionKeys[] = {
    "path",   "id",     "mipmaps", "textureSemantic", "textureLoad", "src",      "dst",
    "width",  "height", "radius",  "passes",          "x",           "y",        "type",
    "size",   "spread", "stops",   "linear",          "radial",      "format",   "quality",
    "algorithm", "includeTree", "scaling", "cacheCPU", "from", "to", "center", "centre",
    "focal",  "innerRadius"};
// These are pasted into script source as expressions, so each carries its own quotes; '64' is
// therefore a string that looks like a number, not a number.
constexpr const char* optionWords[] = {"'linear'", "'radial'", "'Linear'", "'pad'",  "'repeat'",
                                 "'png'",    "'jpg'",    "'bmp'",    "'tga'",  "'dhash'",
                                 "'data'",   "'a'",      "'/ram/a'", "'64'",   "''"};
// Known messages of the readers; any other RangeError is a broken promise.
const std::string ownErrors[] = {
    "Missing path",
    "Missing source image key",
    "Invalid resize params",
    "Invalid blur params",
    "Invalid crop params",
    "Invalid gradient type (expected 'linear' or 'radial')",
    "Invalid gradient size",
    "Missing gradient stops",
    "Gradient stops must be an array",
    "Gradient requires at least two stops",
    "Gradient stop must be an object",
    "Gradient stop missing 'at' (or 'offset')",
    "Gradient stop colour must be [r,g,b,a]",
};
// Evaluated by the script engine, not here. 2 ** 32 - 1 is the longest array the language allows,
// and the first two entries lie on either side of the largest signed 32-bit integer.
constexpr const char* stopListLengths[] = {"2 ** 31 - 1", "2 ** 31", "2 ** 32 - 1", "1e6"};

// Count is deduced from the table, so the index stays inside it whatever its length. Once the
// input is used up the provider answers the lowest value, which gives the first entry.
template <size_t Count>
const char* choose(FuzzedDataProvider& input, const char* const (&table)[Count]) {
    return table[input.ConsumeIntegralInRange<size_t>(0, Count - 1)];
}

// Writes script source for an options object. It draws from the same input as the value source it
// holds, so the order of calls decides the text, and both referenced objects must outlive it.
class OptionsSource {
public:
    OptionsSource(FuzzedDataProvider& input, ScriptObjectSource& values)
        : input(input)
        , values(values) {}

    std::string options(int depth = 0) {
        std::string text = "{";
        const int members = input.ConsumeIntegralInRange(0, 8);
        for (int member = 0; member < members; ++member) {
            // A std::string rather than a pointer, so that the comparison with "stops" below is by
            // content. A key may be drawn twice; in an object literal the later one wins.
            const std::string key = choose(input, optionKeys);
            text += key + ": " + (key == "stops" ? stops() : value(depth)) + ", ";
        }
        return text + "}";
    }

private:
    std::string value(int depth) {
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0:
            return choose(input, optionWords);
        case 1:
            // Nesting ends here: the outermost object has depth 0, so objects written by this
            // class go at most three deep (0, 1, 2) before the value source takes over.
            return depth < 2 ? options(depth + 1) : values.value();
        case 2:
            // Spans negative numbers and zero as well as small usable sizes.
            return std::to_string(input.ConsumeIntegralInRange(-3, 70));
        default:
            return values.value();
        }
    }

    // Draws 3 to 5 give a short literal list of 0 to 4 stops, so lists below the required two
    // occur as well as valid ones.
    std::string stops() {
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0:
            return values.value();
        case 1:
            // The array is sparse: it claims the length without storing any elements.
            return "new Array(" + std::string(choose(input, stopListLengths)) + ")";
        case 2:
            // The same claimed length, but with the first two stops present, so a reader that goes
            // through the list meets real elements before the holes.
            return "Object.assign(new Array(" + std::string(choose(input, stopListLengths)) +
                   "), {0: " + stop() + ", 1: " + stop() + "})";
        default: {
            std::string text = "[";
            const int count = input.ConsumeIntegralInRange(0, 4);
            for (int index = 0; index < count; ++index) {
                text += stop() + ", ";
            }
            return text + "]";
        }
        }
    }

    // Position and colour are each included by a separate draw and under either spelling, so a
    // stop may lack one or both. In the colour only the first and last components vary.
    std::string stop() {
        if (input.ConsumeIntegralInRange(0, 5) == 0) {
            return values.value();
        }
        std::string text = "{";
        if (input.ConsumeBool()) {
            text += std::string(input.ConsumeBool() ? "at" : "offset") + ": " + values.value() + ", ";
        }
        if (input.ConsumeBool()) {
            text += std::string(input.ConsumeBool() ? "colour" : "color") + ": [" + values.value() +
                    ", 0, 1, " + values.value() + "], ";
        }
        return text + "}";
    }

    FuzzedDataProvider& input;
    ScriptObjectSource& values;
};

// Takes the text that runtime.outcome gives for a reading that threw. rfind with position 0 tests
// for a prefix; errors other than InternalError and RangeError pass.
void checkThrown(const std::string& outcome) {
    fuzzCheck(outcome.rfind("threw InternalError", 0) != 0, "no reader fails inside");
    const std::string rangeError = "threw RangeError: ";
    if (outcome.rfind(rangeError, 0) != 0) {
        return;
    }
    // The whole message must match, so a reader's new or reworded RangeError fails here until
    // ownErrors lists it.
    const std::string message = outcome.substr(rangeError.size());
    for (const std::string& own : ownErrors) {
        if (message == own) {
            return;
        }
    }
    fuzzCheck(false, "a RangeError is one of the readers' own");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptReaderRuntime runtime;
    FuzzedDataProvider input(data, size);
    // The provider takes integers from the end of the data, so the last byte picks the reader:
    // with eight readers, 10 gives 10 % 8 = 2, which is blur.
    const Reader& reader = readers[input.ConsumeIntegralInRange<size_t>(0, std::size(readers) - 1)];
    ScriptObjectSource values(input);
    OptionsSource source(input, values);
    // One draw in ten replaces the options object with a value of any kind, so readers also meet
    // options that need not be an object.
    const qjs::Value options =
        runtime.evaluate(input.ConsumeIntegralInRange(0, 9) == 0 ? values.value() : source.options());
    Readers::Work work;
    // Run twice below. A reading that throws leaves work unassigned; one that succeeds overwrites
    // it, so the work run at the end comes from the second reading. The fixed text means that two
    // successes compare equal whatever their work holds.
    const auto read = [&] {
        work = reader(runtime.ctx(), options.get());
        return std::string("work");
    };
    const std::string first = runtime.outcome(read);
    fuzzCheck(runtime.outcome(read) == first, "reading twice gives the same outcome");
    // Past this point both readings succeeded, so work holds a callable.
    if (first != "work") {
        checkThrown(first);
        return 0;
    }
    const Vorel::ImageJobQueue::Begun begun = work();
    // Null when the work began as something other than an immediate result, which the check below
    // must test before reading ok and error.
    const auto* result = std::get_if<Vorel::AsyncResult>(&begun);
    fuzzCheck(result && !result->ok && result->error == "Invalid window",
              "the work of a window that does not exist answers Invalid window, before any pixel work");
    return 0;
}
