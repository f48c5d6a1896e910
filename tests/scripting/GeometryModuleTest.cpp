/*
 * Runs script calls against the geometry module and compares the results as text or as numbers.
 * The fixture registers the module on its runtime and imports it under a global name, so a test
 * only has to write the call. The cases cover angles and distances, the conversion of odd points,
 * rounding to float, and the order in which coordinates are read and errors thrown.
 */
#include "scripting/GeometryModule.h"

#include "ScriptModuleFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "Vorel/Geometry" imported as `Geometry`.
class GeometryModule : public Vorel::Testing::ScriptModuleFixture {
protected:
    GeometryModule() {
        Module::Geometry(runtime);
        importAs("Vorel/Geometry", "Geometry");
    }

    // A call that throws is described as "throws ...", which std::stod rejects with an exception,
    // so it fails the test and can't pass for a number.
    double number(const std::string& expression) { return std::stod(describe(expression)); }
};

// Bearings are degrees clockwise from negative y: (0, -1) is 0, (1, 0) is 90 and (0, 1) is 180.
// bearingTo gives the opposite direction for the same pair, 270 where bearing gives 90. Equal
// points have no direction and give 0.
TEST_F(GeometryModule, MeasuresBetweenPoints) {
    struct Case {
        const char* call;
        double expected;
    };
    const Case cases[] = {
        {"Geometry.bearing({x: 0, y: 0}, {x: 1, y: 0})", 90},
        {"Geometry.bearing({x: 0, y: 0}, {x: 0, y: 1})", 180},
        {"Geometry.bearing({x: 0, y: 0}, {x: -1, y: 0})", 270},
        {"Geometry.bearing({x: 0, y: 0}, {x: 0, y: -1})", 0},
        {"Geometry.bearing({x: 2, y: 3}, {x: 2, y: 3})", 0},
        {"Geometry.bearingTo({x: 0, y: 0}, {x: 1, y: 0})", 270},
        {"Geometry.distance({x: 0, y: 0}, {x: 3, y: 4})", 5},
        {"Geometry.distance({x: 3, y: 4}, {x: 0, y: 0}, 'ignored')", 5},
        // Missing and NaN coordinates make the whole point (0, 0).
        {"Geometry.distance({x: 3, y: 4}, {})", 5},
        {"Geometry.distance({x: NaN, y: 4}, {x: 3, y: 4})", 5},
        {"Geometry.distance({x: 3}, {x: 3, y: 4})", 5},
        {"Geometry.distance(7, 'text')", 0},
        // Coordinates convert by ToNumber.
        {"Geometry.distance({x: '3', y: [4]}, {x: null, y: false})", 5},
        {"Geometry.distance({x: {valueOf: () => 6}, y: 8}, {x: 0, y: 0})", 10},
        // Just west of north rounds to a full turn in float: north again.
        {"Geometry.bearing({x: 0, y: 0}, {x: -1e-9, y: -1})", 0},
    };
    for (const Case& c : cases) {
        // The tolerance is absolute and does not wrap, so a result of 360 would fail where 0 is
        // expected.
        EXPECT_NEAR(number(c.call), c.expected, 1e-4) << c.call;
    }
}

TEST_F(GeometryModule, CoordinatesAndResultsAreSinglePrecision) {
    // 0.1 has no exact float; widened back to double, the nearest one prints with these extra
    // digits.
    EXPECT_EQ(describe("Geometry.distance({x: 0, y: 0}, {x: 0.1, y: 0})"), "0.10000000149011612");
    // 16777217 is 2^24 + 1, the first whole number a float can't hold, and it rounds to the even
    // neighbour 16777216.
    EXPECT_EQ(describe("Geometry.distance({x: 0, y: 0}, {x: 16777217, y: 0})"), "16777216");
}

TEST_F(GeometryModule, NumbersBeyondTheFloatRangeBecomeInfinite) {
    EXPECT_EQ(describe("Geometry.distance({x: 1e300, y: 0}, {x: 0, y: 0})"), "Infinity");
    // Both coordinates fit in a float, whose limit is about 3.4e38, but their distance of 6e38
    // does not.
    EXPECT_EQ(describe("Geometry.distance({x: 3e38, y: 0}, {x: -3e38, y: 0})"), "Infinity");
    EXPECT_EQ(describe("Geometry.bearing({x: 0, y: 0}, {x: -1e300, y: 0})"), "270");
}

TEST_F(GeometryModule, MissingArgumentsThrowAfterTheFirstPointIsRead) {
    eval(R"(
        globalThis.seen = [];
        globalThis.watched = {
            get x() { seen.push('x'); return 1; },
            get y() { seen.push('y'); return 1; },
        };
    )");
    for (const char* name : {"bearing", "bearingTo", "distance"}) {
        // The getters push into this one global array, so it is emptied before each function is
        // tried.
        eval("seen.length = 0;");
        EXPECT_EQ(describe(std::string("Geometry.") + name + "(watched)"),
                  "throws TypeError: Expected at least 2 arguments but received 1")
            << name;
        // Both reads happened although the call failed: the first point is converted before the
        // missing second argument is noticed.
        EXPECT_EQ(eval("seen.join()"), "x,y") << name;
        EXPECT_EQ(describe(std::string("Geometry.") + name + "()"),
                  "throws TypeError: Expected at least 2 arguments but received 0")
            << name;
    }
}

TEST_F(GeometryModule, ReadsXThenYOfTheFirstThenTheSecondPoint) {
    eval(R"(
        globalThis.order = [];
        globalThis.point = (name) => ({
            get x() { order.push(name + '.x'); return 0; },
            get y() { order.push(name + '.y'); return 0; },
        });
    )");
    EXPECT_EQ(describe("Geometry.distance(point('a'), point('b'))"), "0");
    EXPECT_EQ(eval("order.join()"), "a.x,a.y,b.x,b.y");
}

// A missing or NaN coordinate counts as zero, but a point that is undefined or null, a symbol
// coordinate and a throwing getter all end the call with the script's own error.
TEST_F(GeometryModule, UnreadablePointsThrow) {
    struct Case {
        const char* call;
        const char* thrown;
    };
    const Case cases[] = {
        {"Geometry.distance(undefined, {x: 1, y: 1})",
         "throws TypeError: cannot read property 'x' of undefined"},
        {"Geometry.bearing({x: 1, y: 1}, null)",
         "throws TypeError: cannot read property 'x' of null"},
        {"Geometry.distance({x: Symbol(), y: 1}, {x: 1, y: 1})",
         "throws TypeError: cannot convert symbol to number"},
        {"Geometry.distance({x: 1, get y() { throw new RangeError('no y'); }}, {})",
         "throws RangeError: no y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.call), c.thrown) << c.call;
    }
}

} // namespace
