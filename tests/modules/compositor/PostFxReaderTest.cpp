/*
 * Reads post-processing settings from script values into native records and checks defaults, type
 * conversions and errors. Helpers evaluate a piece of script and pass the result to the reader for
 * a whole configuration or for a single parameter. Members of the wrong kind fall back to
 * defaults, but an exception thrown by a getter or proxy while the settings are read makes the
 * reading fail. The tests also check that no exception is left pending in the context, where it
 * could surface in later, unrelated script work.
 */
#include "modules/compositor/PostFxReader.h"

#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class PostFxReaderTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    qjs::Value value(const std::string& code) {
        // The parentheses make a text such as {enabled: false} an object literal; without them it
        // would be parsed as a block.
        return runtime.context().eval("(" + code + ")", "<test>");
    }
    Vorel::PostFxConfig config(const std::string& code) {
        // The temporary value lives until the end of the full expression, so the raw handle from
        // get() stays valid while the reader uses it.
        return Module::readPostFxConfig(context(), value(code).get());
    }
    Vorel::PostFxParamValue param(const std::string& code) {
        return Module::readPostFxParamValue(context(), value(code).get());
    }
    // The name and message of what reading the configuration throws, "" when
    // it reads; either way no exception may stay pending afterwards.
    std::string thrown(const std::string& code) {
        // Evaluated outside the try block, so that a mistake in the test's own script is not taken
        // for an error of the reader.
        const qjs::Value object = value(code);
        std::string outcome;
        try {
            Module::readPostFxConfig(context(), object.get());
        } catch (const qjs::exception&) {
            // JS_GetException takes the pending exception out of the context, so the second call
            // below finds one only if something more was left behind.
            const qjs::Value error(context(), JS_GetException(context()));
            outcome = error.property("name").toString() + ": " +
                      error.property("message").toString();
        }
        const qjs::Value left(context(), JS_GetException(context()));
        EXPECT_TRUE(left.isNull()) << "an exception was left pending";
        return outcome;
    }
};

TEST_F(PostFxReaderTest, ConfigurationsKeepDefaultsForMembersOfTheWrongKind) {
    EXPECT_TRUE(config("{}").enabled);
    EXPECT_TRUE(config("{}").passes.empty());
    EXPECT_FALSE(config("{enabled: false, passes: []}").enabled);
    // A null that is present is converted to false, whereas a missing member keeps the default
    // true.
    EXPECT_FALSE(config("{enabled: null}").enabled);
    EXPECT_TRUE(config("{passes: 'pass'}").passes.empty());

    // The 5 is no object, yet it still makes a pass of defaults, so the list keeps its length. The
    // numeric id is not turned into text, and the number 0 is not taken as a mode, so uiMode
    // remains 1.
    const Vorel::PostFxConfig odd = config("{passes: [5, {id: 7, uiMode: 0}]}");
    ASSERT_EQ(odd.passes.size(), 2u);
    for (const Vorel::PostFxPass& pass : odd.passes) {
        EXPECT_EQ(pass.id, "");
        EXPECT_EQ(pass.vert, "");
        EXPECT_EQ(pass.uiMode, 1);
        EXPECT_TRUE(pass.enabled);
        EXPECT_TRUE(pass.params.empty());
    }

    // Only the exact text 'scene_only' selects mode 0; the upper-case spelling keeps 1. The
    // parameter under a symbol key is skipped, which leaves radius as the only one.
    const Vorel::PostFxConfig full = config(
        "{passes: [{id: 'blur', vert: 'a.vert', frag: 'b.frag', uiMode: 'scene_only', "
        "enabled: 0, params: {radius: {value: 2}, [Symbol()]: {value: 1}}}, "
        "{uiMode: 'SCENE_ONLY'}]}");
    ASSERT_EQ(full.passes.size(), 2u);
    const Vorel::PostFxPass& blur = full.passes[0];
    EXPECT_EQ(blur.id, "blur");
    EXPECT_EQ(blur.vert, "a.vert");
    EXPECT_EQ(blur.frag, "b.frag");
    EXPECT_EQ(blur.uiMode, 0);
    EXPECT_FALSE(blur.enabled);
    ASSERT_EQ(blur.params.size(), 1u);
    EXPECT_EQ(std::get<float>(blur.params.at("radius")), 2.0f);
    EXPECT_EQ(full.passes[1].uiMode, 1);
}

TEST_F(PostFxReaderTest, ParameterValuesFollowTheirType) {
    EXPECT_EQ(std::get<float>(param("{value: 0.5}")), 0.5f);
    // An int loses its fraction, and a bool follows script truthiness, so the non-empty text 'no'
    // is true. A type the reader does not know, such as mat4, yields the float 0 whatever its
    // value.
    EXPECT_EQ(std::get<int32_t>(param("{type: 'int', value: 2.9}")), 2);
    EXPECT_TRUE(std::get<bool>(param("{type: 'bool', value: 'no'}")));
    EXPECT_EQ(std::get<float>(param("{type: 'mat4', value: 3}")), 0.0f);
    // A bare number is not a parameter object: it has no value member, so the result is NaN and
    // not 0.5.
    EXPECT_TRUE(std::isnan(std::get<float>(param("0.5"))));
    // Components missing from the array become NaN, not 0; a value that is no array at all does
    // the same for the vec2 cases below.
    const glm::vec3 short3 = std::get<glm::vec3>(param("{type: 'vec3', value: [1, 2]}"));
    EXPECT_EQ(short3.x, 1.0f);
    EXPECT_EQ(short3.y, 2.0f);
    EXPECT_TRUE(std::isnan(short3.z));
    const glm::vec4 full4 = std::get<glm::vec4>(param("{type: 'vec4', value: [1, 2, 3, 4]}"));
    EXPECT_EQ(full4.w, 4.0f);
    EXPECT_TRUE(std::isnan(std::get<glm::vec2>(param("{type: 'vec2', value: 1}")).x));
    EXPECT_TRUE(std::isnan(std::get<glm::vec2>(param("{type: 'vec2', value: null}")).y));
    EXPECT_TRUE(std::isnan(std::get<float>(param("undefined"))));
    // Conversions that throw give the default, and nothing is left pending.
    EXPECT_EQ(std::get<int32_t>(param("{type: 'int', value: Symbol()}")), 0);
    EXPECT_TRUE(std::isnan(std::get<float>(param("{value: {valueOf() { throw 1; }}}"))));
    // Null here means that the conversions which threw have also cleared their exceptions.
    EXPECT_TRUE(qjs::Value(context(), JS_GetException(context())).isNull());
}

// A configuration and the "name: message" text it should throw, with an empty text for one that
// reads.
struct ThrowCase {
    const char* config;
    const char* error;
};

// What the script throws while its settings are read is the reader's
// failure; a list longer than a window can run is refused before any pass
// is read.
TEST_F(PostFxReaderTest, ExceptionsOfTheScriptAndEndlessPassListsFailTheReading) {
    // The limit is tested on both sides: 511 passes read and 512 are refused. The arrays made with
    // new Array(n) hold only holes, so the accepted one also shows that missing entries are no
    // error. An array of 2147483647 entries must be refused by its length alone, as walking
    // through it would take far too long.
    const ThrowCase cases[] = {
        {"{passes: [{get id() { throw new Error('id'); }}]}", "Error: id"},
        {"{get enabled() { throw new TypeError('enabled'); }}", "TypeError: enabled"},
        {"{passes: Object.defineProperty([], 0, {get() { throw new Error('pass'); }})}",
         "Error: pass"},
        {"{passes: [{params: {get radius() { throw new Error('radius'); }}}]}",
         "Error: radius"},
        {"{passes: [{params: {radius: {get type() { throw new Error('type'); }}}}]}",
         "Error: type"},
        {"{passes: [{params: new Proxy({}, {ownKeys() { throw new Error('keys'); }})}]}",
         "Error: keys"},
        {"{passes: [{params: {blur: {type: 'vec2', "
         "value: Object.defineProperty([], 0, {get() { throw new Error('x'); }})}}}]}",
         "Error: x"},
        {"{passes: (() => { const p = Proxy.revocable([], {}); p.revoke(); return p.proxy; })()}",
         "TypeError: revoked proxy"},
        {"{passes: new Array(2 ** 31 - 1)}",
         "RangeError: postFx: at most 511 passes can run, not 2147483647"},
        {"{passes: new Array(512)}", "RangeError: postFx: at most 511 passes can run, not 512"},
        {"{passes: new Array(511)}", ""},
    };
    for (const ThrowCase& throwCase : cases) {
        SCOPED_TRACE(throwCase.config);
        EXPECT_EQ(thrown(throwCase.config), throwCase.error);
    }
}

} // namespace
