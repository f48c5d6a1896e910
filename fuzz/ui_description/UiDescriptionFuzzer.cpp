// Element descriptions of every shape read as createElement reads them. The
// reader gives a staged list in pre-order within the limits, throws one of
// its own errors or the script's exception, and reads the same description
// the same way twice. Descriptions that contain themselves, nest too deep or
// hold too many elements are refused with their own texts, never read on.

#include "FuzzCheck.h"
#include "ScriptObjectSource.h"
#include "ScriptReaderRuntime.h"
#include "UiReaderErrors.h"
#include "modules/ui/ElementDescriptionReader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

// isOwnError compares these texts in full with what the reader throws, so a change of wording in
// the reader must be made here too.
constexpr const char* cyclicText = "createElement: description is cyclic";
constexpr const char* deepText = "createElement: description is nested deeper than 256 levels";
constexpr const char* manyText = "createElement: description has more than 100000 elements";

// The names go into the script unquoted, so each has to be a plain identifier. Only "child" and
// "renderable" get shapes of their own in memberValue.
constexpr const char* elementKeys[] = {
    "id",      "layout",       "renderable",  "inputOptions",    "onPress",
    "onHover", "scroll",       "opacityMode", "clipToBounds",    "clipMaskAlphaThreshold",
    "item",    "contentAlign", "child",       "inheritAnimation"};
// One table serves all the types: a key is drawn without regard to the type beside it, so a circle
// may well carry mesh members.
constexpr const char* renderableKeys[] = {"aabb",   "cornerRadius", "cornerResolution",
                                          "colour", "inset",        "resolution",
                                          "start",  "mode",         "frame",
                                          "slice",  "frames",       "texture",
                                          "shader", "shaderParams", "position",
                                          "scale",  "rotation",     "string",
                                          "size",   "justify",      "vAlign",
                                          "width",  "points",       "geometry",
                                          "vertex", "indices",      "pos",
                                          "uv",     "widthSpace"};
// "Box" differs from "box" only in case, which tries how the reader matches names.
constexpr const char* types[] = {"none", "box",  "circle",   "panel",     "sprite",
                                 "text", "mesh", "polyline", "particles", "Box"};

// Writes the script text of a description. It draws from the same input as the value source it is
// given, so the order of the calls decides what a given input means.
class DescriptionSource {
public:
    DescriptionSource(FuzzedDataProvider& input, ScriptObjectSource& values)
        : input(input)
        , values(values) {}

    // Gives text such as "{id: 1, child: [], }"; JavaScript allows the comma before the closing
    // brace. A key may be drawn twice, and then the later member wins. An exhausted input gives
    // zero members, hence "{}", which also ends the recursion through memberValue.
    std::string description(int depth) {
        std::string text = "{";
        const int members = input.ConsumeIntegralInRange(0, 5);
        for (int member = 0; member < members; ++member) {
            const char* key = pick(elementKeys);
            text += std::string(key) + ": " + memberValue(key, depth) + ", ";
        }
        return text + "}";
    }

private:
    // Count is deduced from the table, so a table can grow without a change here. The range
    // includes both ends, hence Count - 1: the ten types give indices 0 to 9.
    template <size_t Count>
    const char* pick(const char* const (&table)[Count]) {
        return table[input.ConsumeIntegralInRange<size_t>(0, Count - 1)];
    }

    // Lists of children are written only at depths 0 to 2, so descriptions nest at most four deep
    // here. At depth 3 the key "child" falls through to the last line and gets an arbitrary value.
    // Greater depths come from shape.
    std::string memberValue(const std::string& key, int depth) {
        if (key == "child" && depth < 3) {
            std::string list = "[";
            const int children = input.ConsumeIntegralInRange(0, 3);
            for (int child = 0; child < children; ++child) {
                // Children that are arbitrary values stand among real descriptions, so the reader
                // also meets list entries that are no elements.
                list += (input.ConsumeBool() ? description(depth + 1) : values.value()) + ", ";
            }
            return list + "]";
        }
        if (key == "renderable" && input.ConsumeBool()) {
            std::string text = std::string("{type: '") + pick(types) + "', ";
            const int members = input.ConsumeIntegralInRange(0, 4);
            for (int member = 0; member < members; ++member) {
                text += std::string(pick(renderableKeys)) + ": " + values.value() + ", ";
            }
            return text + "}";
        }
        // Reached by the other keys, by "child" at depth 3 and by half of the renderables, which
        // then have no type chosen here.
        return input.ConsumeBool() ? values.object() : values.value();
    }

    FuzzedDataProvider& input;
    ScriptObjectSource& values;
};

// The description, or one made from it that must hit a limit, and the
// refusal that limit promises. The large shape costs a hundred thousand
// elements a reading, so it is read once, not twice.
struct Shaped {
    std::string source;
    // Null means that any outcome will do. Otherwise the outcome must be a refusal, and a staged
    // list fails the run.
    const char* promised = nullptr;
    bool readTwice = true;
};

// The description is complete before this draws its first number. Of the 16 numbers three choose a
// special shape and the rest leave the description as it is. An exhausted input reads as 0 and so
// takes the cyclic shape with level 0.
Shaped shape(FuzzedDataProvider& input, const std::string& description) {
    // The large shape is costly to read: rarely.
    switch (input.ConsumeIntegralInRange(0, 15)) {
    // Builds a cycle through `level` objects between d and itself. JavaScript fixes the object on
    // the left before it evaluates the right side, so each turn hangs a new object under the old
    // one and then moves to it. Level 2 gives d, a, b and back to d; level 0 puts d straight into
    // its own list. The 1 before d keeps the cycle out of the first place in the list.
    case 0: {
        const int level = input.ConsumeIntegralInRange(0, 3);
        return {"(() => { const d = " + description + "; let inner = d; for (let i = 0; i < " +
                    std::to_string(level) + "; ++i) { inner.child = [inner = {}]; } " +
                    "inner.child = [1, d]; return d; })()",
                cyclicText};
    }
    // The loop starts at 1 because the description itself is the first level. A depth of 257 adds
    // 256 wrappers, which makes 257 levels, the smallest number above the limit of 256.
    case 1: {
        const int depth = input.ConsumeIntegralInRange(257, 400);
        return {"(() => { let d = " + description + "; for (let i = 1; i < " +
                    std::to_string(depth) + "; ++i) d = {child: [d]}; return d; })()",
                deepText};
    }
    // fill evaluates the description once and puts the same object in all 100000 places. With the
    // outer object that is 100001 elements, one above the limit. The object repeats among siblings
    // but does not contain itself, so the refusal expected is the one for size, not the one for a
    // cycle.
    case 2:
        return {"{child: Array(100000).fill(" + description + ")}", manyText, false};
    default:
        return {description, nullptr};
    }
}

bool isOwnError(const std::string& text) {
    static const std::string texts[] = {
        cyclicText,
        deepText,
        manyText,
        "Text size must be from 1 to 1024 pixels",
        "mesh index out of range",
        "mesh has more than 65536 vertices",
    };
    for (const std::string& own : texts) {
        if (text == own) {
            return true;
        }
    }
    // The last test looks only at the end of the text, as what stands before it varies.
    return isUiReaderError(text) || text.ends_with(" must be a function");
}

// What the reader staged, checking the list's promises on the way.
std::string describe(const StagedList& staged) {
    // The size is tested first because front() below needs at least one node.
    fuzzCheck(!staged.empty() && staged.size() <= maxDescriptionElements,
              "a staged list holds from 1 to 100000 nodes");
    fuzzCheck(staged.front().parentIndex == -1, "the root comes first");
    std::string text = std::to_string(staged.size());
    for (size_t index = 0; index < staged.size(); ++index) {
        const StagedNode& node = staged[index];
        // The root is exempt, as its -1 was checked above. The node at index 3 may name 0, 1 or 2
        // as its parent; a second -1 fails, so a list has exactly one root.
        fuzzCheck(index == 0 ||
                      (node.parentIndex >= 0 && static_cast<size_t>(node.parentIndex) < index),
                  "a parent comes before its children");
        // A root of kind index 0 with none set and one child of kind index 4 named a give "2
        // -1:0:0n 0:0:4a". Two readings are compared by this text, so a setting left out of it is
        // not compared.
        text += " " + std::to_string(node.parentIndex) + ":" +
                std::to_string(node.extraChildren.size()) + ":" +
                std::to_string(node.settings.renderable.kind.index()) +
                (node.settings.renderable.none ? "n" : "") + node.settings.name.value_or("");
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built at the first input and kept for the later ones.
    static ScriptReaderRuntime runtime;
    FuzzedDataProvider input(data, size);
    ScriptObjectSource values(input);
    DescriptionSource descriptions(input, values);
    const Shaped shaped = shape(input, descriptions.description(0));
    const qjs::Value value = runtime.evaluate(shaped.source);
    // Turns the reader's own errors into text, so that they can be compared like any other
    // outcome. Whatever is not a std::exception passes on to runtime.outcome.
    const auto read = [&]() -> std::string {
        try {
            return describe(readElementDescription(runtime.ctx(), value.get()));
        } catch (const std::exception& error) {
            fuzzCheck(isOwnError(error.what()), "only the reader's own errors escape");
            return std::string("error ") + error.what();
        }
    };
    const std::string first = runtime.outcome(read);
    // The first operand cuts the test short, so the large shape is not read again.
    fuzzCheck(!shaped.readTwice || runtime.outcome(read) == first,
              "reading twice gives the same outcome");
    // A limit may be met by an earlier refusal of the description itself,
    // but never by a staged list.
    fuzzCheck(shaped.promised == nullptr || first.rfind("error ", 0) == 0 ||
                  first.rfind("threw ", 0) == 0,
              "a cyclic, too deep or too large description is refused");
    return 0;
}
