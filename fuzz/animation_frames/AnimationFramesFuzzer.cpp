// Key-frame arrays of every shape, long and sparse ones included, read as
// addAnimation and updateAnimation read them and turned into animations as
// the C functions turn them. A reading gives one record per element of an
// array (none for anything else), refuses an array longer than 65536 keys
// before reading any element, lets only that refusal and the script's
// exceptions escape, and reads the same array twice alike; the animation of
// the records keeps exactly the keys with a finite time.

#include "FuzzCheck.h"
#include "ScriptObjectSource.h"
#include "ScriptReaderRuntime.h"
#include "modules/ui/AnimationFrameReader.h"
#include "native/UiRecords.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using Module::UserInterfaceInternal::parseAnimationFrames;

constexpr const char* tooManyKeys = "RangeError: animation has more than 65536 keys";

constexpr const char* frameKeys[] = {"time",     "ease",    "scale",       "position",
                                     "origin",   "rotation", "colour",     "color",
                                     "opacity",  "circleStart", "looping", "shaderParams",
                                     "noise",    "type",    "seed",        "timeScale",
                                     "octaves",  "frequency", "v0",        "v1"};
constexpr const char* frameWords[] = {"'inQuad'", "'outQuint'", "'linear'", "'perlin'",
                                 "'cellular'", "'#ff0000'", "'x'"};
// Just beyond the limit, which lists may fill, and far beyond it: a long
// list within it would cost seconds of reading.
constexpr const char* fillableLengths[] = {"65537", "1e5"};
constexpr const char* endlessLengths[] = {"2 ** 31 - 1", "2 ** 31", "2 ** 32 - 1"};

template <size_t Count>
const char* choose(FuzzedDataProvider& input, const char* const (&table)[Count]) {
    return table[input.ConsumeIntegralInRange<size_t>(0, Count - 1)];
}

class FramesSource {
public:
    FramesSource(FuzzedDataProvider& input, ScriptObjectSource& values)
        : input(input)
        , values(values) {}

    std::string frames(bool& tooLong) {
        switch (input.ConsumeIntegralInRange(0, 15)) {
        case 0:
            return values.value();
        case 1:
            return longList(tooLong);
        default: {
            std::string text = "[";
            const int count = input.ConsumeIntegralInRange(0, 5);
            for (int index = 0; index < count; ++index) {
                text += frame() + ", ";
            }
            return text + "]";
        }
        }
    }

private:
    std::string frame(int depth = 0) {
        if (input.ConsumeIntegralInRange(0, 9) == 0) {
            return values.value();
        }
        std::string text = "{";
        const int members = input.ConsumeIntegralInRange(0, 6);
        for (int index = 0; index < members; ++index) {
            text += std::string(choose(input, frameKeys)) + ": " + member(depth) + ", ";
        }
        return text + "}";
    }

    std::string member(int depth) {
        switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0:
            return choose(input, frameWords);
        case 1:
            return depth < 2 ? frame(depth + 1) : values.value();
        case 2:
            return "[" + values.value() + ", " + values.value() + ", 0.5, 1]";
        default:
            return values.value();
        }
    }

    // An array longer than the limit: filled, sparse, or unreadable.
    std::string longList(bool& tooLong) {
        tooLong = true;
        const bool endless = input.ConsumeBool();
        const std::string length =
            endless ? choose(input, endlessLengths) : choose(input, fillableLengths);
        if (!endless) {
            return "Array(" + length + ").fill(" + frame() + ")";
        }
        if (input.ConsumeBool()) {
            return "new Array(" + length + ")";
        }
        return "new Proxy(new Array(" + length +
               "), {get: (list, key) => key === 'length' ? list.length"
               " : (() => { throw new Error('element read'); })()})";
    }

    FuzzedDataProvider& input;
    ScriptObjectSource& values;
};

// The records as text, checking the animation made of them.
std::string describe(const std::vector<TeskUiAnimationFrame>& frames) {
    std::set<double> finiteTimes;
    std::string text = std::to_string(frames.size());
    for (const TeskUiAnimationFrame& frame : frames) {
        if (std::isfinite(frame.time)) {
            finiteTimes.insert(frame.time);
        }
        text.append(reinterpret_cast<const char*>(&frame), sizeof frame);
    }
    const auto animation = Vorel::UiRecords::toAnimation(frames.data(), frames.size());
    fuzzCheck(animation.has_value() == (frames.empty() || !finiteTimes.empty()),
              "an animation is made unless keys were given and none has a finite time");
    if (animation) {
        fuzzCheck(animation->definition().size() == finiteTimes.size(),
                  "the animation keeps one key per finite time");
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptReaderRuntime runtime;
    FuzzedDataProvider input(data, size);
    ScriptObjectSource values(input);
    FramesSource source(input, values);
    bool tooLong = false;
    const std::string frames = source.frames(tooLong);
    const qjs::Value given = runtime.evaluate(frames);
    JSContext* ctx = runtime.ctx();
    const auto read = [&] {
        const std::vector<TeskUiAnimationFrame> records = parseAnimationFrames(ctx, given.get());
        const int isArray = JS_IsArray(ctx, given.get());
        if (isArray == 0) {
            fuzzCheck(records.empty(), "a value that is no array gives no key");
        }
        return describe(records);
    };
    const std::string first = runtime.outcome(read);
    fuzzCheck(runtime.outcome(read) == first, "reading twice gives the same keys");
    fuzzCheck(!tooLong || first == std::string("threw ") + tooManyKeys,
              "an array longer than 65536 keys is refused unread");
    return 0;
}
