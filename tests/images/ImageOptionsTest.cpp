/*
 * These tests pin how script values turn into C++ options: text and integers fall back to a
 * default on falsy values, flags do so only when nothing was given, and texture semantics accept
 * numbers or names. Each case evaluates a JavaScript literal and passes the resulting value to the
 * reader.
 */
#include "images/ImageOptions.h"

#include "images/ImageScriptReaders.h"
#include "scripting/ScriptModuleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ImageOptionsTest : public Vorel::Testing::ScriptModuleFixture {
protected:
    // The parentheses make "{o: 5}" parse as an object literal; without them it would be a block
    // with a label.
    qjs::Value value(const std::string& expression) {
        return runtime.context().eval("(" + expression + ")", "<test>", JS_EVAL_TYPE_GLOBAL);
    }
    // Asking also clears the exception, so a second call in a row returns true.
    bool nothingPending() {
        const qjs::Value pending{context(), JS_GetException(context())};
        return JS_IsNull(pending.get());
    }
};

struct RuleCase {
    const char* options;
    std::string text;
    int integer;
};

// What the text rule (default "d") and the integer rule (default 7) read
// from option `o`; a throwing read counts as not given and is cleared.
TEST_F(ImageOptionsTest, TextAndIntegerRulesTakeTruthyValuesElseTheDefault) {
    // -0.5 is truthy, so it is truncated to 0 and does not take the default 7. 2 ** 32 + 3 wraps
    // modulo 2 ** 32 to 3 as an integer but keeps all its digits as text. Undefined options behave
    // like an empty object.
    const std::vector<RuleCase> cases = {
        {"{o: 5}", "5", 5},
        {"{o: '64'}", "64", 64},
        {"{o: 32.9}", "32.9", 32},
        {"{o: -0.5}", "-0.5", 0},
        {"{o: 2 ** 32 + 3}", "4294967299", 3},
        {"{o: 0}", "d", 7},
        {"{o: ''}", "d", 7},
        {"{o: NaN}", "d", 7},
        {"{o: false}", "d", 7},
        {"{}", "d", 7},
        {"undefined", "d", 7},
        {"{get o() { throw new Error('o'); }}", "d", 7},
    };
    for (const RuleCase& rule : cases) {
        const qjs::Value options = value(rule.options);
        // The reader is given the raw value, so options stays alive beside it for the whole
        // iteration.
        const Vorel::ImageOptions read(context(), options.get());
        EXPECT_EQ(read.text("o", "d"), rule.text) << rule.options;
        EXPECT_EQ(read.integer("o", 7), rule.integer) << rule.options;
        EXPECT_TRUE(nothingPending()) << rule.options;
    }
}

// Here 0 is a given value and yields false, unlike under the integer rule. The string 'false' is
// true because it is not empty, and null yields the default like a missing property.
TEST_F(ImageOptionsTest, FlagRuleTakesAnyGivenValueAndThrowsWhatItsReadThrows) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"{o: 0}", false},
        {"{o: 'false'}", true},
        {"{o: null}", true},
        {"{}", true},
    };
    for (const auto& [options, expected] : cases) {
        const qjs::Value object = value(options);
        EXPECT_EQ(Vorel::ImageOptions(context(), object.get()).flag("o", true), expected)
            << options;
    }
    const qjs::Value throwing = value("{get o() { throw new Error('o'); }}");
    EXPECT_THROW(Vorel::ImageOptions(context(), throwing.get()).flag("o", true), qjs::exception);
    // The C++ exception leaves the script's own error pending for the caller to deal with.
    EXPECT_FALSE(nothingPending());
}

// Names match whatever their case, with hyphen, underscore or space as separator. Numbers are
// truncated, so 1.9 gives 1, while unknown names, booleans, objects and null give 0.
TEST_F(ImageOptionsTest, TextureSemanticNamesLinearDataByNumberOrText) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"'data'", 1},
        {"'Data'", 1},
        {"'data-linear'", 1},
        {"'DATA_LINEAR'", 1},
        {"'linear'", 1},
        {"'data linear no premul'", 1},
        {"'colour'", 0},
        {"'linear-premul'", 0},
        {"''", 0},
        {"2", 2},
        {"1.9", 1},
        {"true", 0},
        {"({})", 0},
        {"null", 0},
    };
    for (const auto& [given, semantic] : cases) {
        const qjs::Value semanticValue = value(given);
        EXPECT_EQ(Vorel::ImageScriptReaders::textureSemantic(context(), semanticValue.get()),
                  semantic)
            << given;
    }
}

} // namespace
