/*
 * Reads the options of a createWindow call into a native request and checks its defaults, its
 * flags and the errors it raises. The read() helper evaluates an options text and hands it to the
 * reader, and thrown() turns a failure into text for comparison. One table pairs options with a
 * check of the resulting record, another pairs bad options with the error expected. A separate
 * test covers the later step in which the request's C string pointers are set to its own copies of
 * the texts.
 */
#include "modules/compositor/ScriptWindowRequest.h"

#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class ScriptWindowRequestTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    Module::ScriptWindowRequest read(const std::string& options) {
        const qjs::Value value = runtime.context().eval("(" + options + ")", "<test>");
        // The request is returned by value and examined after the script value has been released,
        // so its texts have to be copies of its own.
        return Module::ScriptWindowRequest::read(context(), value.get());
    }
    // The name and message of what reading throws; "" when it reads.
    std::string thrown(const std::string& options) {
        try {
            read(options);
            return "";
        } catch (const qjs::exception&) {
            // Taking the exception out of the context also keeps it from leaking into the next
            // case of the table.
            const qjs::Value error(context(), JS_GetException(context()));
            return error.property("name").toString() + ": " + error.property("message").toString();
        }
    }
};

// An options text with the checks for its record. The std::function member lets lambdas of
// different types share one array.
struct ReadCase {
    const char* options;
    std::function<void(const Module::ScriptWindowRequest&)> check;
};

TEST_F(ScriptWindowRequestTest, OptionsFillTheRecordWithTheirRolesDefaults) {
    // The cases go through the roles in turn, and each checks the defaults its role supplies as
    // well as the values it was given. A bar without a thickness gets 24 and reserves the same
    // amount; it is transparent and takes no pointer events, unlike a plain window.
    const ReadCase cases[] = {
        {"{role: 'bar', edge: 'top'}",
         [](const Module::ScriptWindowRequest& request) {
             const TeskBarOptions& bar = request.options.roleOptions.bar;
             EXPECT_EQ(bar.thickness, 24);
             EXPECT_TRUE(bar.reserveEnabled);
             EXPECT_EQ(bar.reservedSize, 24);
             EXPECT_TRUE(request.options.transparent);
             EXPECT_FALSE(request.options.acceptPointerEvents);
             EXPECT_EQ(request.options.msaaSamples, 1);
             EXPECT_EQ(request.title, "Tesk Window");
         }},
        {"{role: 'bar', edge: 'left', thickness: 0, reserveSpace: Symbol(), exclusiveZone: 0}",
         [](const Module::ScriptWindowRequest& request) {
             EXPECT_EQ(request.options.roleOptions.bar.edge, 2);
             // A thickness of 0 counts as not given, so the default of 24 applies, and the
             // reserved size follows it.
             EXPECT_EQ(request.options.roleOptions.bar.thickness, 24);
             // A reserved size that does not convert is ignored.
             EXPECT_EQ(request.options.roleOptions.bar.reservedSize, 24);
             // An exclusive zone of 0 leaves the flag unset, while the -1 of the next case sets it
             // and is kept as a value.
             EXPECT_FALSE(request.options.hasExclusiveZone);
         }},
        {"{role: 'bar', edge: 'bottom', thickness: 30, reserveSpace: 12, exclusiveZone: -1}",
         [](const Module::ScriptWindowRequest& request) {
             // A number given as reserveSpace is used as it is and takes the place of the
             // thickness: 12 is reserved for a bar 30 thick.
             EXPECT_EQ(request.options.roleOptions.bar.reservedSize, 12);
             EXPECT_TRUE(request.options.hasExclusiveZone);
             EXPECT_EQ(request.options.exclusiveZone, -1);
         }},
        {"{role: 'overlay', anchor: 'center', size: {x: 200, y: 100}, offset: {y: 30}, "
         "namespace: 'osd', keyboardInteractivity: 'on_demand'}",
         [](const Module::ScriptWindowRequest& request) {
             const TeskOverlayOptions& overlay = request.options.roleOptions.overlay;
             EXPECT_EQ(request.anchor, "center");
             EXPECT_EQ(overlay.width, 200);
             EXPECT_EQ(overlay.height, 100);
             // One coordinate is enough to set the flag; the missing x then counts as 0.
             EXPECT_TRUE(overlay.hasOffset);
             EXPECT_EQ(overlay.offsetX, 0);
             EXPECT_EQ(overlay.offsetY, 30);
             EXPECT_EQ(request.layerNamespace, "osd");
             EXPECT_EQ(request.options.keyboardInteractivity, 2);
             EXPECT_TRUE(request.options.hasKeyboardInteractivity);
         }},
        {"{role: 'window', size: {x: 800}, state: {maximised: true}, appId: 'viewer', "
         "title: 42, key: 'main'}",
         [](const Module::ScriptWindowRequest& request) {
             const TeskToplevelOptions& window = request.options.roleOptions.window;
             EXPECT_TRUE(window.hasSize);
             EXPECT_EQ(window.width, 800);
             // A window may give only part of its size, and the missing height stays 0. An overlay
             // is stricter: a size with x 0 is among the errors tested below.
             EXPECT_EQ(window.height, 0);
             // The script member is spelled maximised, the native one maximized. Only a state that
             // was named sets its flag, so callers can tell "not maximised" from "not mentioned".
             EXPECT_TRUE(window.hasState && window.hasMaximized && window.maximized);
             EXPECT_FALSE(window.hasFullscreen || window.hasMinimized);
             EXPECT_EQ(request.appId, "viewer");
             // The title is converted to text, so the number 42 becomes "42" and is not replaced
             // by the default title.
             EXPECT_EQ(request.title, "42");
             EXPECT_EQ(request.key, "main");
             EXPECT_TRUE(request.options.acceptPointerEvents);
         }},
        {"{role: 'window', state: {}}",
         [](const Module::ScriptWindowRequest& request) {
             // A state object without members is treated like no state at all.
             EXPECT_FALSE(request.options.roleOptions.window.hasState);
             EXPECT_FALSE(request.options.roleOptions.window.hasSize);
             EXPECT_EQ(request.appId, "tesk");
         }},
        {"{role: 'lock', acceptPointerEvents: false, transparent: true}",
         [](const Module::ScriptWindowRequest& request) {
             // A lock window overrides the script: it takes pointer events although false was
             // given, and stays opaque although transparency was asked for.
             EXPECT_TRUE(request.options.acceptPointerEvents);
             EXPECT_TRUE(request.options.hasAcceptPointerEvents);
             EXPECT_FALSE(request.options.transparent);
         }},
        {"{role: 'background', acceptPointerEvents: null, display: 'HDMI-A-1', msaaSamples: 4}",
         [](const Module::ScriptWindowRequest& request) {
             EXPECT_FALSE(request.options.acceptPointerEvents);
             // Null counts as given and converts to false, so the flag is set even though the
             // value matches what a role might use by default.
             EXPECT_TRUE(request.options.hasAcceptPointerEvents);
             EXPECT_EQ(request.display, "HDMI-A-1");
             EXPECT_EQ(request.options.msaaSamples, 4);
         }},
        {"{role: 'raw', position: {x: 1920, y: 0}, transparent: true}",
         [](const Module::ScriptWindowRequest& request) {
             EXPECT_TRUE(request.options.hasPosition);
             EXPECT_EQ(request.options.positionX, 1920);
             EXPECT_EQ(request.options.positionY, 0);
             // The raw role ignores the request for transparency, as the lock role does.
             EXPECT_FALSE(request.options.transparent);
             EXPECT_TRUE(request.options.acceptPointerEvents);
         }},
        {"{role: 'bar', edge: 'top', postFx: {passes: [5]}}",
         [](const Module::ScriptWindowRequest& request) {
             // The assertion leaves the lambda if there is no configuration, which keeps the lines
             // below from dereferencing an empty optional. The pass written as 5 still counts as
             // one pass of defaults.
             ASSERT_TRUE(request.postFx.has_value());
             EXPECT_TRUE(request.postFx->enabled);
             EXPECT_EQ(request.postFx->passes.size(), 1u);
         }},
        {"{role: 'bar', edge: 'top', postFx: true}",
         [](const Module::ScriptWindowRequest& request) { EXPECT_FALSE(request.postFx); }},
    };
    for (const ReadCase& readCase : cases) {
        // Names the options in a failure message, since all the checks run from this one loop.
        SCOPED_TRACE(readCase.options);
        readCase.check(read(readCase.options));
    }
}

TEST_F(ScriptWindowRequestTest, TextsArePointedAtTheRequestsCopies) {
    // The request is kept in a named variable because the options returned below point into its
    // texts; with a temporary those pointers would dangle by the time they are checked.
    Module::ScriptWindowRequest request =
        read("{role: 'overlay', anchor: 'top', size: {x: 1, y: 1}, key: 'k'}");
    const TeskWindowCreateOptions& options = request.pointTexts();
    EXPECT_STREQ(options.title, "Tesk Window");
    EXPECT_STREQ(options.key, "k");
    // A text that was not given is a null pointer and not an empty string, so users of these
    // options must test for null before reading it.
    EXPECT_EQ(options.display, nullptr);
    EXPECT_EQ(options.layerNamespace, nullptr);
    EXPECT_STREQ(options.roleOptions.overlay.anchor, "top");
    // The same holds for the post-processing settings, which these options did not mention.
    EXPECT_EQ(options.postFx, nullptr);
}

// An options text and the exact "name: message" of the exception it should cause.
struct ErrorCase {
    const char* options;
    const char* error;
};

TEST_F(ScriptWindowRequestTest, BadOptionsThrowTheFirstErrorInReadingOrder) {
    // Required members are checked one after the other: an overlay without an anchor is told about
    // the anchor, and only one that has it learns that the size is missing. A symbol as
    // exclusiveZone is an error, although the same value as reserveSpace is ignored in the first
    // test. Raw positions must be whole int32 numbers, so 1.5, 2147483648 and a missing y all fail
    // alike.
    const ErrorCase cases[] = {
        {"{}", "TypeError: createWindow: missing required 'role' field"},
        {"{role: 'panel'}", "RangeError: createWindow: unsupported role (expected 'bar' | "
                            "'overlay' | 'background' | 'lock' | 'window' | 'raw')"},
        {"{role: 'bar'}", "TypeError: createWindow(role='bar'): missing required 'edge' field"},
        {"{role: 'bar', edge: 'Top'}",
         "RangeError: createWindow(role='bar'): 'edge' must be one of top|bottom|left|right"},
        {"{role: 'overlay'}",
         "TypeError: createWindow(role='overlay'): missing required 'anchor' field"},
        {"{role: 'overlay', anchor: 'center'}",
         "TypeError: createWindow(role='overlay'): missing required 'size' object"},
        {"{role: 'overlay', anchor: 'center', size: {x: 0, y: 100}}",
         "TypeError: createWindow(role='overlay'): 'size' must include numeric x and y"},
        {"{role: 'raw', position: {x: 1.5, y: 0}}",
         "RangeError: raw position must contain int32 x/y coordinates"},
        {"{role: 'raw', position: {x: 2147483648, y: 0}}",
         "RangeError: raw position must contain int32 x/y coordinates"},
        {"{role: 'raw', position: {x: 0}}",
         "RangeError: raw position must contain int32 x/y coordinates"},
        {"{role: 'background', exclusiveZone: Symbol()}",
         "RangeError: createWindow: exclusiveZone must be an integer"},
        {"{role: 'window', title: {toString() { throw new Error('no title'); }}}",
         "Error: no title"},
        // A getter's exception reaches the script unchanged, wherever it is.
        {"{role: 'bar', edge: 'top', get reserveSpace() { throw new Error('reserve'); }}",
         "Error: reserve"},
        {"{role: 'background', get exclusiveZone() { throw new Error('zone'); }}",
         "Error: zone"},
        {"{role: 'bar', edge: 'top', postFx: {passes: [{get id() { throw new Error('id'); }}]}}",
         "Error: id"},
        {"{role: 'bar', edge: 'top', postFx: {passes: new Array(2 ** 31 - 1)}}",
         "RangeError: postFx: at most 511 passes can run, not 2147483647"},
    };
    for (const ErrorCase& errorCase : cases) {
        SCOPED_TRACE(errorCase.options);
        // Options that read without an error give an empty text here, which matches no expected
        // error, so a case that wrongly succeeds fails the test.
        EXPECT_EQ(thrown(errorCase.options), errorCase.error);
    }
}

} // namespace
