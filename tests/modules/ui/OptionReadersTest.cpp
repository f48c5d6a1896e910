/*
 * Runs tables of script expressions through parseScrollOptions and parseInputOptions and compares
 * each outcome as one line of text. outcomeOf evaluates the expression and passes the value to
 * scrollText or inputText, which flatten the parsed record. A refusal by the reader becomes
 * "error: ..." and an exception raised in the engine becomes "engine: ...", so accepted and
 * refused input fit in the same expected column.
 */
#include "modules/ui/OptionReaders.h"

#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

class OptionReadersTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    // The record as text, or the error the reader threw.
    template <typename Read>
    std::string outcomeOf(const std::string& script, Read read) {
        // The added parentheses make the text parse as an expression, so a leading brace is an
        // object and not a block. Evaluation stays outside the try, so a broken script is not
        // mistaken for a refusal by the reader. The local value keeps the object alive while it is
        // read.
        const qjs::Value value = runtime.context().eval("(" + script + ")", "<test>");
        try {
            return read(context(), value.get());
        } catch (const std::invalid_argument& error) {
            return std::string("error: ") + error.what();
        } catch (const qjs::exception&) {
            // The caught exception is not used for its text; the message comes from the context,
            // where the script's error was raised.
            return "engine: " + Vorel::Testing::takeExceptionText(context());
        }
    }
};

std::string scrollText(JSContext* ctx, JSValueConst value) {
    const TeskUiScrollOptions o = parseScrollOptions(ctx, value);
    // std::to_string prints six decimals, so a tiny accepted delay such as 1e-300 shows as
    // 0.000000.
    return std::to_string(o.enabled) + " " + o.axis + " " + std::to_string(o.wheelStep) + " " +
           std::to_string(o.friction) + " " + std::to_string(o.minVelocity) + " " +
           std::to_string(o.stopDelayMs);
}

std::string inputText(JSContext* ctx, JSValueConst value) {
    const TeskUiInputOptions o = parseInputOptions(ctx, value);
    // The last number is the mask of keys given. 128 is there even for an empty object;
    // longPressMs adds 8 (136), dragAxis adds 32 (160), and dragAxis with blockInput gives 128 +
    // 32 + 64 = 224.
    return std::to_string(o.buttons) + " " + std::to_string(o.mouseTolerance) + " " +
           std::to_string(o.touchTolerance) + " " + std::to_string(o.longPressMs) + " " +
           std::to_string(o.doubleActivateMs) + " " + o.dragAxis + " " +
           std::to_string(o.blockInput) + " " + std::to_string(o.fields);
}

struct ReaderCase {
    const char* script;
    std::string expected;
};

// Starts at the axis, so that a row can put its own enabled number in front.
const std::string scrollDefaults = "y 40.000000 8.000000 5.000000 100.000000";

TEST_F(OptionReadersTest, ScrollSettingsAreCompleteRecordsOrRefused) {
    // The axis is checked before the thresholds: axis 'z' together with wheelStep 0 reports this
    // error.
    const std::string axisError = "error: scroll.axis must be x, y or both";
    const std::string thresholdError = "error: scroll thresholds must be finite and positive";
    const std::string shapeError = "error: scroll must be a boolean or options object";
    // enabled is cut to an integer: 0.5 and 'yes' give 0, 2 stays 2, and undefined counts as not
    // given. wheelStep is checked after narrowing to float, where 1e39 becomes infinite and 1e-50
    // becomes 0, so both are refused.
    const ReaderCase cases[] = {
        {"true", "1 " + scrollDefaults},
        {"false", "0 " + scrollDefaults},
        {"({})", "1 " + scrollDefaults},
        {"({enabled: false})", "0 " + scrollDefaults},
        {"({enabled: 0.5})", "0 " + scrollDefaults},
        {"({enabled: 'yes'})", "0 " + scrollDefaults},
        {"({enabled: 2})", "2 " + scrollDefaults},
        {"({enabled: null})", "0 " + scrollDefaults},
        {"({enabled: undefined})", "1 " + scrollDefaults},
        {"({axis: 'both'})", "1 a 40.000000 8.000000 5.000000 100.000000"},
        {"({axis: 'x', wheelStep: '20'})", "1 x 20.000000 8.000000 5.000000 100.000000"},
        {"({stopDelayMs: 1e-300})", "1 y 40.000000 8.000000 5.000000 0.000000"},
        {"[]", "1 " + scrollDefaults},
        {"({axis: 'X'})", axisError},
        {"({axis: 'xy'})", axisError},
        {"({axis: ''})", axisError},
        {"({axis: null})", axisError},
        {"({axis: 'z', wheelStep: 0})", axisError},
        {"({wheelStep: 0})", thresholdError},
        {"({friction: -1})", thresholdError},
        {"({minVelocity: NaN})", thresholdError},
        {"({stopDelayMs: 0})", thresholdError},
        {"({stopDelayMs: Infinity})", thresholdError},
        {"({wheelStep: 1e39})", thresholdError},
        {"({wheelStep: 1e-50})", thresholdError},
        {"1", shapeError},
        {"'on'", shapeError},
        {"null", shapeError},
        {"undefined", shapeError},
        {"({get axis() { throw new Error('getter'); }})", "engine: Error: getter"},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the script text tells which row
    // failed.
    for (const ReaderCase& readerCase : cases) {
        EXPECT_EQ(outcomeOf(readerCase.script, scrollText), readerCase.expected)
            << readerCase.script;
    }
}

TEST_F(OptionReadersTest, InputOptionsMarkTheKeysGivenAndCheckTheirValues) {
    // An empty button list is refused with this message too.
    const std::string thresholds = "error: invalid input thresholds";
    // Buttons combine as bits, so 'middle' twice is still 4. Tolerances may be 0, and null
    // converts to 0, but longPressMs must be above 0. blockInput goes by truthiness, so 'no' gives
    // 1. The number 5 passes because its properties read as undefined, while reading one from null
    // throws. An unknown button is reported ahead of a bad dragAxis or threshold.
    const ReaderCase cases[] = {
        {"({})", "1 6.000000 10.000000 500.000000 300.000000 a 0 128"},
        {"5", "1 6.000000 10.000000 500.000000 300.000000 a 0 128"},
        {"({longPressMs: 800})", "1 6.000000 10.000000 800.000000 300.000000 a 0 136"},
        {"({dragAxis: 'x'})", "1 6.000000 10.000000 500.000000 300.000000 x 0 160"},
        {"({buttons: ['primary', 'secondary']})",
         "3 6.000000 10.000000 500.000000 300.000000 a 0 129"},
        {"({buttons: ['other']})", "32 6.000000 10.000000 500.000000 300.000000 a 0 129"},
        {"({buttons: ['middle', 'middle']})", "4 6.000000 10.000000 500.000000 300.000000 a 0 129"},
        {"({mouseTolerance: 0, touchTolerance: null})",
         "1 0.000000 0.000000 500.000000 300.000000 a 0 134"},
        {"({longPressMs: '750'})", "1 6.000000 10.000000 750.000000 300.000000 a 0 136"},
        {"({dragAxis: 'any', blockInput: 'no'})",
         "1 6.000000 10.000000 500.000000 300.000000 a 1 224"},
        {"({blockInput: 0})", "1 6.000000 10.000000 500.000000 300.000000 a 0 192"},
        {"({buttons: ['Primary']})", "error: unknown input button: Primary"},
        {"({buttons: [1]})", "error: unknown input button: 1"},
        {"({buttons: 'primary'})", "error: input.buttons must be an array"},
        {"({buttons: []})", thresholds},
        {"({mouseTolerance: -1})", thresholds},
        {"({touchTolerance: NaN})", thresholds},
        {"({longPressMs: 0})", thresholds},
        {"({doubleActivateMs: Infinity})", thresholds},
        {"({dragAxis: 'both'})", "error: dragAxis must be any, x or y"},
        {"({dragAxis: 'X'})", "error: dragAxis must be any, x or y"},
        {"({buttons: ['x'], dragAxis: 'both', longPressMs: 0})", "error: unknown input button: x"},
        {"null", "engine: TypeError: cannot read property 'mouseTolerance' of null"},
    };
    for (const ReaderCase& readerCase : cases) {
        EXPECT_EQ(outcomeOf(readerCase.script, inputText), readerCase.expected)
            << readerCase.script;
    }
}

} // namespace
