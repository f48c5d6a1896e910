#include "scripting/RandomModule.h"

#include "ScriptModuleFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "Vorel/Random" imported as `Random`. The draws differ between runs, so the
// cases check properties that every draw must have.
class RandomModule : public Vorel::Testing::ScriptModuleFixture {
protected:
    RandomModule() {
        Module::Random(runtime);
        importAs("Vorel/Random", "Random");
    }

    // Whether `predicate` holds for the results of 500 calls of `call` (as `r`).
    bool holdsForEveryDraw(const std::string& call, const std::string& predicate) {
        return eval("(() => { for (let i = 0; i < 500; ++i) { const r = " + call + "; if (!(" +
                    predicate + ")) return 'fails for ' + r; } return 'holds'; })()") == "holds";
    }
};

TEST_F(RandomModule, DrawsStayInTheirRanges) {
    struct Case {
        const char* call;
        const char* predicate;
    };
    const Case cases[] = {
        {"Random.getInt(3, 3)", "r === 3"},
        {"Random.getInt(1.9, 6.9)", "Number.isInteger(r) && r >= 1 && r <= 6"},
        {"Random.getInt(6, 1)", "Number.isInteger(r) && r >= 1 && r <= 6"},
        {"Random.getInt('2', 4, 'ignored')", "Number.isInteger(r) && r >= 2 && r <= 4"},
        {"Random.getFloat(0, 1)", "r >= 0 && r < 1"},
        {"Random.getFloat(-2, 2)", "r >= -2 && r < 2"},
        // The angle loses its fraction before the draw; the spread keeps it.
        {"Random.getAngle(90.7, 10)", "r >= 80 && r <= 100"},
        {"Random.getAngle(45, 0)", "r === 45"},
        {"Random.getAngle(0, 0.5)", "r >= -0.5 && r <= 0.5"},
        // Bounds whose span overflows a float; -2^31 as the engine's ToInt32 sees it.
        {"Random.getFloat(-3.4e38, 3.4e38)", "r >= -3.4e38 && r <= 3.4e38"},
        {"Random.getAngle(0, 3e38)", "r >= -3e38 && r <= 3e38"},
        {"Random.getInt(0, -2147483648)", "Number.isInteger(r) && r >= -2147483648 && r <= 0"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(holdsForEveryDraw(c.call, c.predicate)) << c.call;
    }
}

TEST_F(RandomModule, ArgumentErrorsThrow) {
    struct Case {
        const char* call;
        const char* thrown;
    };
    const Case cases[] = {
        {"Random.getInt(1)", "throws TypeError: Expected at least 2 arguments but received 1"},
        {"Random.getFloat()", "throws TypeError: Expected at least 2 arguments but received 0"},
        {"Random.getAngle(90)", "throws TypeError: Expected at least 2 arguments but received 1"},
        {"Random.getInt(Symbol(), 1)", "throws TypeError: cannot convert symbol to number"},
        {"Random.getFloat(0, {valueOf() { throw new RangeError('no max'); }})",
         "throws RangeError: no max"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.call), c.thrown) << c.call;
    }
}

} // namespace
