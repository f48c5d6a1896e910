/*
 * Checks the readers that turn script values into native colours, blend modes, points and boxes. A
 * test evaluates a short script to get a value, hands it to a reader with the same context, and
 * compares the native result. Refusal takes several forms: colours return false, blend modes use a
 * fallback, and points or boxes throw. A script exception stays pending in the context until its
 * text is taken, so tests that expect one go through a shared helper.
 */
#include "modules/ui/ValueReaders.h"

#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

class ValueReadersTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    // The parentheses make the code an expression, so a bare object literal would not be parsed as
    // a block.
    qjs::Value value(const std::string& code) {
        return runtime.context().eval("(" + code + ")", "<test>");
    }

    // The script exception a reader left pending, as text.
    template <typename Read>
    std::string pendingExceptionOf(Read read) {
        // Only script exceptions are handled; a C++ error such as the box shape error is left to
        // the caller.
        try {
            read();
        } catch (const qjs::exception&) {
            return Vorel::Testing::takeExceptionText(context());
        }
        return "no exception";
    }
};

// A value that no expected colour uses, so a write to the output shows up even when the reader
// refuses.
constexpr TeskUiVec4 untouched{-7.0f, -7.0f, -7.0f, -7.0f};

struct ColourCase {
    const char* script;
    std::optional<TeskUiVec4> expected;
};

TEST_F(ValueReadersTest, ReadsColoursFromStringsArraysAndObjects) {
    // Hex pairs are divided by 255, so the alpha 80 gives 128/255. In objects, a channel above 1
    // puts all numeric channels on the 255 scale: {r: 0.5, g: 2} gives 0.5/255 and 2/255, and a
    // numeric alpha of 1 becomes 1/255. Arrays are not scaled, so [255, 0, 0] keeps 255.
    const ColourCase cases[] = {
        {"'#FFF'", TeskUiVec4{1, 1, 1, 1}},
        {"'fff'", TeskUiVec4{1, 1, 1, 1}},
        {"'0xfff'", TeskUiVec4{1, 1, 1, 1}},
        {"' #ffffff\\n'", TeskUiVec4{1, 1, 1, 1}},
        {"'#0000'", TeskUiVec4{0, 0, 0, 0}},
        {"'#ff000080'", TeskUiVec4{1, 0, 0, 128.0f / 255.0f}},
        {"'#ffff0'", std::nullopt},
        {"'#'", std::nullopt},
        {"''", std::nullopt},
        {"'   '", std::nullopt},
        {"'#ggg'", std::nullopt},
        {"'# fff'", std::nullopt},
        {"'\\vfff'", std::nullopt},
        {"'#0xfff'", std::nullopt},
        {"[1, 0, 0]", TeskUiVec4{1, 0, 0, 1}},
        {"[1, 0, 0, 0.5, 9]", TeskUiVec4{1, 0, 0, 0.5f}},
        {"[1, 0]", std::nullopt},
        {"[255, 0, 0]", TeskUiVec4{255, 0, 0, 1}},
        {"[null, '0.5', 0]", TeskUiVec4{0, 0.5f, 0, 1}},
        {"({r: 1, g: 0.5, b: 0})", TeskUiVec4{1, 0.5f, 0, 1}},
        {"({r: 255, g: 128, b: 0})", TeskUiVec4{1, 128.0f * (1.0f / 255.0f), 0, 1}},
        {"({r: 255, g: 0, b: 0, a: 1})", TeskUiVec4{1, 0, 0, 1.0f / 255.0f}},
        {"({r: 255, g: 0, b: 0, a: '1'})", TeskUiVec4{1, 0, 0, 1}},
        {"({r: 0.5, g: 2, b: 0})", TeskUiVec4{0.5f / 255.0f, 2.0f / 255.0f, 0, 1}},
        {"({r: -1, g: 0, b: 0})", TeskUiVec4{0, 0, 0, 1}},
        {"({r: '1', g: 0, b: 0})", std::nullopt},
        {"({r: 1, g: 0})", std::nullopt},
        {"5", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const ColourCase& colourCase : cases) {
        TeskUiVec4 colour = untouched;
        const bool read = readColour(context(), value(colourCase.script).get(), colour);
        // For a refused value the output has to be exactly what it was before the call.
        const TeskUiVec4 expected = colourCase.expected.value_or(untouched);
        EXPECT_EQ(read, colourCase.expected.has_value()) << colourCase.script;
        EXPECT_FLOAT_EQ(colour.x, expected.x) << colourCase.script;
        EXPECT_FLOAT_EQ(colour.y, expected.y) << colourCase.script;
        EXPECT_FLOAT_EQ(colour.z, expected.z) << colourCase.script;
        EXPECT_FLOAT_EQ(colour.w, expected.w) << colourCase.script;
    }
}

TEST_F(ValueReadersTest, ColourObjectGettersThatThrowPassTheirException) {
    TeskUiVec4 colour = untouched;
    const qjs::Value object = value("({r: 1, g: 1, get b() { throw new Error('no blue'); }})");
    EXPECT_EQ(pendingExceptionOf([&] { readColour(context(), object.get(), colour); }),
              "Error: no blue");
    // Red was readable, yet nothing may be stored before the last channel has been read.
    EXPECT_FLOAT_EQ(colour.x, untouched.x);
}

struct BlendModeCase {
    const char* script;
    int fallback;
    int expected;
};

TEST_F(ValueReadersTest, ReadsBlendModeNumbersNamesAndFallbacks) {
    // Numbers are cut to integers without a range check, so 2.9 is 2 and -1 stays -1. NaN gives 0,
    // not the fallback 3; an unknown name such as 'multiply' gives the fallback.
    const BlendModeCase cases[] = {
        {"'Straight_Alpha'", 0, 3},
        {"'none'", 0, 1},
        {"'screen'", 2, 2},
        {"true", 1, 1},
        {"2.9", 0, 2},
        {"-1", 0, -1},
        {"5", 0, 5},
        {"'Premultiplied-Alpha'", 2, 0},
        {"'pre_mul'", 2, 0},
        {"' Straight Alpha\\t'", 0, 3},
        {"'ADD'", 0, 2},
        {"'multiply'", 1, 1},
        {"''", 3, 3},
        {"null", 2, 2},
        {"({})", 2, 2},
        {"NaN", 3, 0},
    };
    for (const BlendModeCase& blendCase : cases) {
        EXPECT_EQ(readBlendMode(context(), value(blendCase.script).get(), blendCase.fallback),
                  blendCase.expected)
            << blendCase.script;
    }
}

struct PointCase {
    const char* script;
    Point expected;
};

TEST_F(ValueReadersTest, ConvertsPointsWithNaNMakingBothZero) {
    const float infinity = std::numeric_limits<float>::infinity();
    // A missing y reads as NaN, so {x: 1} loses its x too; infinity is kept.
    const PointCase cases[] = {
        {"({x: 1, y: 2})", {1, 2}},
        {"({x: 1})", {0, 0}},
        {"({x: '3', y: '4'})", {3, 4}},
        {"({x: NaN, y: 5})", {0, 0}},
        {"({x: Infinity, y: 1})", {infinity, 1}},
        {"5", {0, 0}},
        {"'text'", {0, 0}},
    };
    for (const PointCase& pointCase : cases) {
        const Point point = qjs::Convert<Point>::fromJs(context(), value(pointCase.script).get());
        EXPECT_EQ(point, pointCase.expected) << pointCase.script;
    }
    // rfind from position 0 yields 0 only if the text starts with the word, leaving the rest of
    // the message unchecked.
    EXPECT_EQ(pendingExceptionOf([&] {
                  qjs::Convert<Point>::fromJs(context(), value("null").get());
              }).rfind("TypeError", 0),
              0u);
}

TEST_F(ValueReadersTest, NamedPropertyReadsAsPoint) {
    const qjs::Value holder = value("({offset: {x: 2, y: -3}})");
    EXPECT_EQ(readPointProperty(context(), holder.get(), "offset"), (Point{2, -3}));
}

struct BoxCase {
    const char* script;
    Point min;
    Point max;
};

TEST_F(ValueReadersTest, ConvertsBoxesInEveryFormNormalised) {
    // A size of (-4,2) around (0,0) puts the corners at x 2 and -2, which are then sorted. With
    // both spellings present, centre wins: (5,5) with size (2,2) gives (4,4) to (6,6).
    const BoxCase cases[] = {
        {"({min: {x: 10, y: 10}, max: {x: 0, y: 0}})", {0, 0}, {10, 10}},
        {"({centre: {x: 0, y: 0}, size: {x: -4, y: 2}})", {-2, -1}, {2, 1}},
        {"({center: {x: 1, y: 1}, size: {x: 2, y: 2}})", {0, 0}, {2, 2}},
        {"({centre: {x: 5, y: 5}, center: {x: 0, y: 0}, size: {x: 2, y: 2}})", {4, 4}, {6, 6}},
    };
    for (const BoxCase& boxCase : cases) {
        const AABB box = qjs::Convert<AABB>::fromJs(context(), value(boxCase.script).get());
        EXPECT_EQ(box.min, boxCase.min) << boxCase.script;
        EXPECT_EQ(box.max, boxCase.max) << boxCase.script;
        // The derived fields must follow the sorted corners, so the size of -4 above ends up as 4.
        EXPECT_EQ(box.size, (Point{box.max.x - box.min.x, box.max.y - box.min.y}))
            << boxCase.script;
        EXPECT_EQ(box.halfSize, (Point{box.size.x * 0.5f, box.size.y * 0.5f})) << boxCase.script;
        EXPECT_EQ(box.centre, (Point{box.min.x + box.halfSize.x, box.min.y + box.halfSize.y}))
            << boxCase.script;
    }
}

TEST_F(ValueReadersTest, BoxesOfNoKnownShapeThrowTheShapeError) {
    for (const char* script : {"({min: {x: 0, y: 0}})", "({size: {x: 1, y: 1}})", "({})"}) {
        try {
            qjs::Convert<AABB>::fromJs(context(), value(script).get());
            // Reached only when the reader accepts the value; without it, a missing throw would
            // pass unnoticed.
            ADD_FAILURE() << script << " was read";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "AABB: Expected {min,max}, {centre,size}, or {center,size}")
                << script;
        }
    }
    // A null min still selects the min and max form, so the failure comes from reading the point,
    // not from the shape.
    EXPECT_EQ(pendingExceptionOf([&] {
                  qjs::Convert<AABB>::fromJs(context(),
                                             value("({min: null, max: {x: 1, y: 1}})").get());
              }).rfind("TypeError", 0),
              0u);
}

} // namespace
