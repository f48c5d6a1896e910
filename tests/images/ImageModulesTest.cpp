/*
 * These tests drive the Image and Screenshot script modules through JavaScript expressions and
 * compare the text of each outcome. The fixture registers both modules on one runtime, so a case
 * needs only an expression and its expected text. Refusals found while reading arguments show up
 * as a thrown error, while accepted calls yield a promise. Later tests settle such promises
 * against a window that does not exist, or close the runtime around them. No image is decoded or
 * captured here; the subject is the order of checks and the wording of errors.
 */
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "images/ImageModule.h"
#include "images/ScreenshotModule.h"
#include "scripting/ScriptModuleFixture.h"
#include "scripting/qjs/Context.h"
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both pointers are borrowed, so the text behind them must outlive the table that holds the case.
struct ScriptCase {
    const char* expression;
    const char* expected;
};

// Calls refused or accepted at once, without a window: what reaches a task
// settles with the missing window's text.
class ImageModulesTest : public Vorel::Testing::ScriptModuleFixture {
protected:
    // Registration comes before importAs, which looks the modules up by name. The globals shorten
    // the cases: stop builds a gradient stop, red is a valid four-part colour, and boom throws as
    // soon as its mipmaps property is read.
    ImageModulesTest() {
        Module::Screenshot(runtime, compositor);
        Module::Image(runtime, compositor, assets, registry);
        importAs("Tesk/Image", "Image");
        importAs("Tesk/Screenshot", "Screenshot");
        eval("globalThis.stop = (at, colour) => ({at, colour});"
             "globalThis.red = [1, 0, 0, 1];"
             "globalThis.boom = {get mipmaps() { throw new Error('boom'); }};");
    }

    // EXPECT_EQ does not end the test, so one wrong case still lets the rest of the table run, and
    // the streamed expression tells which case failed.
    void expectCases(const std::vector<ScriptCase>& cases) {
        for (const auto& [expression, expected] : cases) {
            EXPECT_EQ(describe(expression), expected) << expression;
        }
    }

    // Declaration order matters: compositor is built from assets, so assets has to come first. All
    // three members exist before the constructor body passes them to the modules.
    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry registry;
};

// Comparing whole vectors pins the order and the number of exports as well as the names, so adding
// or moving a function means editing this list.
TEST_F(ImageModulesTest, ExportsTheFunctionsInOrder) {
    // The result of findModule is dereferenced unchecked, which relies on the constructor having
    // registered the name.
    const auto exports = [&](const char* name) {
        return runtime.context().findModule(name)->exportNames();
    };
    EXPECT_EQ(exports("Tesk/Image"),
              (std::vector<std::string>{"load", "resize", "blur", "crop", "gradient", "encode",
                                        "perceptualHash", "destroy", "unload", "render"}));
    EXPECT_EQ(exports("Tesk/Screenshot"), std::vector<std::string>{"capture"});
}

// Arguments that are present get converted before the count is reported. With two arguments,
// render(1, 2) fails on the count, while render(1, Symbol()) fails on the conversion. The second
// argument of unload is converted to a string, hence its different message.
TEST_F(ImageModulesTest, ArgumentCountsAndWindowIdsAreCheckedInOrder) {
    expectCases({
        {"Image.load(1)", "throws TypeError: Expected at least 2 arguments but received 1"},
        {"Image.destroy()", "throws TypeError: Expected at least 2 arguments but received 0"},
        {"Image.render(1, 2)", "throws TypeError: Expected at least 3 arguments but received 2"},
        {"Screenshot.capture(1)", "throws TypeError: Expected at least 2 arguments but received 1"},
        {"Image.crop(Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"Image.render(1, Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"Image.unload(1, Symbol())", "throws TypeError: cannot convert symbol to string"},
    });
}

// The expected error also shows which check comes first. An empty src is reported before the
// throwing format getter matters, and an unsupported source wins over the mipmaps getter beside
// it. Undefined options fail on mipmaps for load, yet give a missing key for encode. A radius of
// 0.5 is refused, whereas the next test but one accepts 0 as a request for the default. Source
// names are case-sensitive, so 'Vulkan' is refused.
TEST_F(ImageModulesTest, UnusableOptionsThrowTheirErrors) {
    expectCases({
        {"Image.load(1, {})", "throws RangeError: Missing path"},
        {"Image.load(1, {path: 0, id: 'a'})", "throws RangeError: Missing path"},
        {"Image.load(1, undefined)",
         "throws TypeError: cannot read property 'mipmaps' of undefined"},
        {"Image.load(1, {path: 'a', get textureLoad() { throw new Error('semantic'); }})",
         "throws Error: semantic"},
        {"Image.encode(1, undefined)", "throws RangeError: Missing source image key"},
        {"Image.encode(1, {src: '', get format() { throw new Error('late'); }})",
         "throws RangeError: Missing source image key"},
        {"Image.perceptualHash(1, {src: 0})", "throws RangeError: Missing source image key"},
        {"Image.resize(1, {src: 'a', width: 64})", "throws RangeError: Invalid resize params"},
        {"Image.resize(1, undefined)",
         "throws TypeError: cannot read property 'mipmaps' of undefined"},
        {"Image.blur(1, {src: 'a', radius: 0.5})", "throws RangeError: Invalid blur params"},
        {"Image.blur(1, {src: 'a', passes: -3})", "throws RangeError: Invalid blur params"},
        {"Image.crop(1, {src: 0, width: 1, height: 1})", "throws RangeError: Invalid crop params"},
        {"Image.blur(1, Object.assign({src: 'a'}, boom))", "throws Error: boom"},
        {"Image.render(1, 2, null)",
         "throws TypeError: cannot read property 'includeTree' of null"},
        {"Screenshot.capture(1, {source: 'Vulkan'})",
         "throws RangeError: Unsupported screenshot source"},
        {"Screenshot.capture(1, {source: 'x11', get mipmaps() { return true; }})",
         "throws RangeError: Unsupported screenshot source"},
        {"Screenshot.capture(1, undefined)",
         "throws TypeError: cannot read property 'mipmaps' of undefined"},
    });
}

// The checks run in this order: type, size, presence of stops, array, at least two stops, then the
// stops one by one. Several cases carry two mistakes so that the message reveals which was found
// first.
TEST_F(ImageModulesTest, GradientChecksTypeSizeThenStopsInArrayOrder) {
    const std::string sized = "type: 'linear', width: 4, height: 4";
    // The added text follows a valid type and size, so the outcome depends on the stops alone.
    const auto gradient = [&](const std::string& more) {
        return "Image.gradient(1, {" + sized + ", " + more + "})";
    };
    const std::string typeError =
        "throws RangeError: Invalid gradient type (expected 'linear' or 'radial')";
    const std::string twoStops = "throws RangeError: Gradient requires at least two stops";
    const std::string missingOffset = "throws RangeError: Gradient stop missing 'at' (or 'offset')";
    const std::string badColour = "throws RangeError: Gradient stop colour must be [r,g,b,a]";
    // A width of 0 falls back to size.x, so 64 by 16 passes and the missing stops are reported.
    // Lengths 2 ** 31 and 2 ** 32 - 1 count as too few, matching their signed 32-bit readings of
    // -2147483648 and -1. One stop is checked completely before the next: {offset: 1} fails for
    // its colour before 'x' is seen. A negative offset counts as missing, but NaN gets as far as
    // the colour check. In the first accepted case 'at' wins over offset, color works like colour,
    // and a fifth colour component is tolerated.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Image.gradient(1, undefined)", typeError},
        {"Image.gradient(1, {type: 'Linear', width: 4, height: 4, stops: 7})", typeError},
        {"Image.gradient(1, {type: 'radial', width: 4, stops: 7})",
         "throws RangeError: Invalid gradient size"},
        {"Image.gradient(1, {type: 'radial', width: 4, size: {x: 9}})",
         "throws RangeError: Invalid gradient size"},
        {"Image.gradient(1, {type: 'radial', width: 0, height: 16, size: {x: 64}})",
         "throws RangeError: Missing gradient stops"},
        {gradient("stops: {length: 2}"), "throws RangeError: Gradient stops must be an array"},
        {gradient("stops: []"), twoStops},
        {gradient("stops: [stop(0, red)]"), twoStops},
        {gradient("stops: (() => { const a = []; a.length = 2 ** 31; return a; })()"), twoStops},
        {gradient("stops: (() => { const a = []; a.length = 2 ** 32 - 1; return a; })()"),
         twoStops},
        {gradient("stops: [stop(0, red), 'x']"),
         "throws RangeError: Gradient stop must be an object"},
        {gradient("stops: [stop(0, red), {offset: 1}, 'x']"), badColour},
        {gradient("stops: [stop(0, [1, 0, 0]), {colour: red}]"), badColour},
        {gradient("stops: [{colour: red}, stop(0, [1, 0, 0])]"), missingOffset},
        {gradient("stops: [stop(-0.1, red), stop(1, red)]"), missingOffset},
        {gradient("stops: [{at: null, offset: -1, colour: red}, stop(1, red)]"), missingOffset},
        {gradient("stops: [stop(NaN, 'red'), stop(1, red)]"), badColour},
        {gradient("stops: [{at: 0.2, offset: -1, color: red}, stop(1, red.concat(7))]"),
         "[object Promise]"},
        {gradient("stops: [stop(0, red), stop(1, red)], radial: {get center() { throw new "
                  "Error('unread'); }}"),
         "[object Promise]"},
    };
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(describe(expression), expected) << expression;
    }
}

// 0, "", NaN and false mean the default under the text and integer rules; a
// throwing getter there means it too and leaves nothing pending, while under
// the flag rule it throws.
TEST_F(ImageModulesTest, FalsyAndUnreadableOptionsTakeTheirDefaults) {
    const std::string throwing = "get radius() { throw new Error('radius'); }";
    // The string built around the throwing getter is a temporary. It lives until the end of this
    // whole call, which keeps its c_str() valid; moving the table into a named variable would
    // leave that pointer dangling.
    expectCases({
        {"Image.blur(1, {src: 'a', radius: 0, passes: ''})", "[object Promise]"},
        {"Image.blur(1, {src: 'a', radius: NaN, passes: false})", "[object Promise]"},
        {("Image.blur(1, {src: 'a', " + throwing + "})").c_str(), "[object Promise]"},
        {"Image.crop(1, {src: 'a', width: 1, height: 1, x: -10, mipmaps: 0})", "[object Promise]"},
        {"Image.resize(1, {src: 'a', width: '64', height: 32.9})", "[object Promise]"},
        {"Image.load(1, {path: 'a', textureSemantic: 0, textureLoad: 'data'})", "[object Promise]"},
        {"Screenshot.capture(1, {source: '', id: '', cursor: 0})", "[object Promise]"},
        {"Screenshot.capture(1, {source: 0, get cursor() { throw new Error('c'); }})",
         "[object Promise]"},
    });
    // JS_GetException hands over the pending exception and clears it, and the caller owns the
    // result, hence the wrapper. Null means that nothing was pending.
    const qjs::Value pending{context(), JS_GetException(context())};
    EXPECT_TRUE(JS_IsNull(pending.get()));
}

// The arguments are all acceptable, so the calls return promises and the failure arrives as a
// rejection, not a throw. Window -1 does not exist, and the two modules word that differently.
TEST_F(ImageModulesTest, TasksRejectAnAbsentWindowWithTheirModulesTexts) {
    const std::vector<ScriptCase> cases = {
        {"Image.load(-1, {path: 'a'})", "rejected:Invalid window"},
        {"Image.encode(-1, {src: '/ram/a'})", "rejected:Invalid window"},
        {"Image.destroy(-1, 5)", "rejected:Invalid window"},
        {"Image.render(-1, 2, {})", "rejected:Invalid window"},
        {"Image.gradient(-1, {type: 'radial', width: 1, height: 1, stops: [stop(0, red), "
         "stop(1, red)]})",
         "rejected:Invalid window"},
        {"Screenshot.capture(-1, {})", "rejected:Window does not exist"},
    };
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(settle(call), expected) << call;
    }
}

// Run, these tasks would reject with the absent window's texts.
TEST_F(ImageModulesTest, CallsWhileTheRuntimeClosesAreRejectedUnrun) {
    // Nothing runs the loop between these calls and the close below, so both tasks are still
    // waiting when the runtime closes.
    eval("track('queued image', Image.encode(1, {src: '/ram/a'}));"
         "track('queued screenshot', Screenshot.capture(1, {}));");
    // This call separates the two groups: work already queued is reported as cancelled, and calls
    // made afterwards as rejected.
    runtime.closeProcessThreadTasks();
    eval("track('late image', Image.render(1, 2, {}));"
         "track('late screenshot', Screenshot.capture(1, {source: 'vulkan'}));");
    // Promise reactions run as later jobs, so the outcomes can be read only once the runtime has
    // been run to idle.
    runUntilIdle();
    const std::pair<const char*, const char*> cases[] = {
        {"queued image", "rejected:Native request cancelled: runtime is closing"},
        {"queued screenshot", "rejected:Native request cancelled: runtime is closing"},
        {"late image", "rejected:Native request rejected: runtime is closing"},
        {"late screenshot", "rejected:Native request rejected: runtime is closing"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(outcome(name), expected) << name;
    }
}

} // namespace
