/*
 * Calls the log module from script and compares the rows that reach the process-wide logger, each
 * as a level and a text. The fixture imports the module and empties the logger's buffer; after
 * that a test runs a call and drains the buffer to see what it wrote. The tables cover plain
 * values, objects written as JSON, and values that have no JSON text.
 */
#include "scripting/LogModule.h"

#include "ScriptModuleFixture.h"
#include "app/Logger.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Level = Logger::Level;

// "Vorel/Log" imported as `Log`.
class LogModule : public Vorel::Testing::ScriptModuleFixture {
protected:
    LogModule() {
        Module::Log(runtime);
        importAs("Vorel/Log", "Log");
        // The logger outlives each test, so rows left from before would otherwise show up in the
        // first takeRows.
        Logger::instance->drainBuffer();
    }

    using Rows = std::vector<std::pair<Level, std::string>>;

    // The rows written since the last call, as level and text.
    Rows takeRows() {
        Rows rows;
        for (const auto& row : Logger::instance->drainBuffer()) {
            rows.emplace_back(row.level, row.text);
        }
        return rows;
    }

    Rows rowsOf(const std::string& code) {
        eval(code);
        return takeRows();
    }
};

TEST_F(LogModule, EachExportWritesOneRowOfItsLevelAndReturnsNull) {
    const std::pair<const char*, Level> exports[] = {{"debug", Level::Debug},
                                                     {"info", Level::Info},
                                                     {"warn", Level::Warn},
                                                     {"error", Level::Error}};
    for (const auto& [name, level] : exports) {
        EXPECT_EQ(describe(std::string("Log.") + name + "('row')"), "null") << name;
        // The whole list is compared, so a missing row or a second one fails as well as a wrong
        // text.
        EXPECT_EQ(takeRows(), (Rows{{level, "row"}})) << name;
    }
}

TEST_F(LogModule, ArgumentsBecomeOneTextJoinedBySingleSpaces) {
    struct Case {
        const char* call;
        const char* text;
    };
    // Finite numbers have six decimals, so 1/3 is cut to 0.333333 and 1e-7 shows as zero, while -0
    // keeps its sign. An empty string still gets its separators, which leaves two spaces between
    // "false" and "b".
    const Case cases[] = {
        {"Log.info()", ""},
        {"Log.info('a', 1, true, null, undefined)", "a 1.000000 true null undefined"},
        {"Log.info(false, '', 'b')", "false  b"},
        {"Log.info(NaN, -Infinity, 1/3)", "NaN -Infinity 0.333333"},
        {"Log.info(42, 0.1, -0, 1e-7, Infinity, -2.5)",
         "42.000000 0.100000 -0.000000 0.000000 Infinity -2.500000"},
        {"Log.info(1e21)", "1000000000000000000000.000000"},
        {"Log.info('quoted \"text\"', 'ünïcode')", "quoted \"text\" ünïcode"},
        // The row ends at the first NUL of the joined text.
        {"Log.info('x\\0y')", "x"},
        {"Log.info('a', 'x\\0y', 'b')", "a x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsOf(c.call), (Rows{{Level::Info, c.text}})) << c.call;
    }
}

// The text follows JSON.stringify with an indent of two. Undefined, functions and symbols vanish
// from an object but become null in an array. An error gives "{}" because its message is not
// enumerable.
TEST_F(LogModule, ObjectsAreWrittenAsIndentedJson) {
    struct Case {
        const char* value;
        const char* text;
    };
    const Case cases[] = {
        {"{a: 1, b: [1, 2]}", "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ]\n}"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"{s: 'say \"hi\"\\n', n: 0.5}", "{\n  \"s\": \"say \\\"hi\\\"\\n\",\n  \"n\": 0.5\n}"},
        {"{u: undefined, f() {}, s: Symbol('s')}", "{}"},
        {"[undefined, () => 1]", "[\n  null,\n  null\n]"},
        {"new Date(0)", "\"1970-01-01T00:00:00.000Z\""},
        {"{toJSON: () => 'custom'}", "\"custom\""},
        {"new Error('whatever it says')", "{}"},
        {"new TypeError('typed')", "{}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsOf(std::string("Log.warn(") + c.value + ")"), (Rows{{Level::Warn, c.text}}))
            << c.value;
    }
}

// These values either have no JSON text, like a function or a symbol, or make the conversion
// throw, like a BigInt, a cycle or a failing getter. The argument 'after' shows that the rest of
// the row is still written.
TEST_F(LogModule, ValuesWithoutATextAreWrittenAsPlaceholders) {
    const char* const values[] = {
        "Symbol('s')",
        "10n",
        "() => 1",
        "function named() {}",
        "{toJSON: () => undefined}",
        "{big: 10n}",
        "(() => { const o = {}; o.self = o; return o; })()",
        "{toJSON() { throw new Error('refused'); }}",
        "{get x() { throw new Error('inner'); }}",
        "(() => { let o = {}; for (let i = 0; i < 100000; ++i) o = {o}; return o; })()",
    };
    for (const char* value : values) {
        // The failed stringification is not reported: the call goes on normally.
        EXPECT_EQ(describe(std::string("Log.debug(") + value + ", 'after')"), "null") << value;
        EXPECT_EQ(takeRows(), (Rows{{Level::Debug, "[Object] after"}})) << value;
    }
}

} // namespace
