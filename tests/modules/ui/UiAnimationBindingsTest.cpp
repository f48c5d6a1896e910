/*
 * Runs the script animation functions against the recording call table, from reading key frames to
 * delivering and releasing end callbacks. settle() runs a script call and gives its outcome as
 * text such as "resolved:7", while uiCallRecord() shows what reached the native side. For end
 * callbacks the record holds the share an animation would hold; a test passes its pointer to
 * uiAnimationEndBridge to play the end, or resets it to let the animation go. Callbacks and
 * releases are queued, so runAllTasks() must come before a check of their effect.
 */
#include "RecordingUiCalls.h"
#include "UiModuleFixture.h"
#include "modules/ui/UiAnimationEndBridge.h"
#include "modules/ui/UiCallbackRegistry.h"
#include "modules/ui/UserInterfaceInternal.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Testing::uiCallRecord;

// The override member is constructed before the constructor body runs, so the recording table is
// already in place for each script call of a test.
class UiAnimationBindingsTest : public Vorel::Testing::UiModuleFixture {
protected:
    UiAnimationBindingsTest() {
        // The record outlives single tests, so results, frames and a held end callback from an
        // earlier test have to be dropped first.
        uiCallRecord() = {};
        // End callbacks push to this global array, which lets a later eval see which ones ran.
        eval("globalThis.ends = [];");
    }

    // Runs while the members and the base fixture still exist, so contexts can be let go before
    // the runtime is torn down.
    ~UiAnimationBindingsTest() override {
        // Drops the animation's share first, so that the record does not keep a context beyond
        // this test.
        uiCallRecord() = {};
        clearAllCallbackContexts();
        for (const auto& context : registeredCallbackContexts()) {
            releaseInputCallback(context.get());
        }
    }

    std::vector<std::string>& calls() { return uiCallRecord().calls; }

    // Also the script-thread tasks that end calls and releases queue.
    void runAllTasks() {
        // A script-thread task can queue more work, so the rounds go on until one finds no such
        // task. The first round always runs.
        do {
            runUntilIdle();
        } while (runtime.processScriptThreadTasks(0) > 0);
    }

    // The contexts registered under the animation end names of element 2.
    size_t endContexts() {
        size_t count = 0;
        for (const auto& context : registeredCallbackContexts()) {
            // The key is matched on window 1 and element 2. What follows the last colon is not
            // compared, so contexts for different animation indexes count alike.
            count += context->key().find(":1:2:onAnimationEnd:") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Must stay declared before the override, which is initialised from it. Members are destroyed
    // in reverse order, so the override also ends first.
    const UiNativeCalls recording = Vorel::Testing::recordingUiCalls();
    UiNativeCallsOverride calledInstead{recording};
};

// Streams the values directly, so NaN appears as the library's "nan" and not as the "NaN" of the
// recorded calls.
std::string numbers(std::initializer_list<float> values) {
    std::ostringstream text;
    const char* separator = "";
    for (const float value : values) {
        text << separator << value;
        separator = ",";
    }
    return text.str();
}

// The set fields of a key frame, in record order.
std::string describe(const TeskUiAnimationFrame& frame) {
    // Time and ease are always written, other fields only when their flag is set. A field that was
    // set by mistake therefore makes the comparison fail.
    std::ostringstream text;
    text << "time=" << frame.time << " ease=" << frame.ease;
    const auto point = [](TeskUiPoint p) { return numbers({p.x, p.y}); };
    const auto vector = [](TeskUiVec4 v) { return numbers({v.x, v.y, v.z, v.w}); };
    if (frame.hasScale)
        text << " scale=" << point(frame.scale);
    if (frame.hasPosition)
        text << " position=" << point(frame.position);
    if (frame.hasOrigin)
        text << " origin=" << point(frame.origin);
    if (frame.hasRotation)
        text << " rotation=" << frame.rotation;
    if (frame.hasColour)
        text << " colour=" << vector(frame.colour);
    if (frame.hasOpacity)
        text << " opacity=" << frame.opacity;
    if (frame.hasCircleStart)
        text << " circleStart=" << frame.circleStart;
    if (frame.looping)
        text << " looping";
    // The two vectors are separated by a semicolon: "params=1,2,3,4;5,6,7,8".
    if (frame.hasShaderParams)
        text << " params=" << vector(frame.shaderParam0) << ';' << vector(frame.shaderParam1);
    // Eleven numbers in this order: type, seed, time scale x and y, octaves, frequency, position x
    // and y, scale x and y, rotation.
    if (frame.hasNoise) {
        text << " noise=" << frame.noiseType << ',' << frame.noiseSeed << ','
             << point(frame.noiseTimeScale) << ',' << frame.noiseOctaves << ','
             << frame.noiseFrequency << ',' << point(frame.noisePosition) << ','
             << point(frame.noiseScale) << ',' << frame.noiseRotation;
    }
    return text.str();
}

struct FrameCase {
    const char* frame;
    const char* read;
};

// Ease names are case-sensitive: 'outCubic' gives 5, while 'OutCubic' gives 0. A number is cut to
// an integer, 2.9 to 2, and 13 or -1 pass through without a range check, but the string '2' gives
// 0. Time does accept a numeric string, and a missing time becomes NaN.
TEST_F(UiAnimationBindingsTest, ReadsEachKeyOfAKeyFrame) {
    // For scale and position, 0 and false count as not given, while scale 2 or {x: 3} sets the
    // field to 0,0. `colour` wins over `color` unless it is empty. looping 'no' is a non-empty
    // string and so true. Noise seed 0 and type 7 fall back to 1337 and 2. A shader vector given
    // as a list needs four numbers: three make all parts NaN and a fifth is ignored. Given as an
    // object, only its missing parts are NaN, and a vector left out is zero.
    const FrameCase cases[] = {
        {"{time: 1, ease: 'outCubic'}", "time=1 ease=5"},
        {"{time: 1, ease: 'OutCubic'}", "time=1 ease=0"},
        {"{time: 1, ease: 'linear'}", "time=1 ease=0"},
        {"{time: 1, ease: 2.9}", "time=1 ease=2"},
        {"{time: 1, ease: '2'}", "time=1 ease=0"},
        {"{time: 1, ease: 13}", "time=1 ease=13"},
        {"{time: 1, ease: -1}", "time=1 ease=-1"},
        {"{time: '2', scale: 0, position: false}", "time=2 ease=0"},
        {"{time: 0, scale: 2}", "time=0 ease=0 scale=0,0"},
        {"{time: 0, scale: {x: 3}}", "time=0 ease=0 scale=0,0"},
        {"{time: 0, position: {x: 3, y: 4}, origin: {x: 0.5, y: 0.5}}",
         "time=0 ease=0 position=3,4 origin=0.5,0.5"},
        {"{time: 0, rotation: '45'}", "time=0 ease=0"},
        {"{time: 0, rotation: 45}", "time=0 ease=0 rotation=45"},
        {"{time: 0, colour: '#f00', color: '#0f0'}", "time=0 ease=0 colour=1,0,0,1"},
        {"{time: 0, colour: '', color: '#0f0'}", "time=0 ease=0 colour=0,1,0,1"},
        {"{time: 0, colour: 'zz'}", "time=0 ease=0"},
        {"{time: 0, opacity: 0.5, circleStart: 90, looping: 'no'}",
         "time=0 ease=0 opacity=0.5 circleStart=90 looping"},
        {"{time: 0, noise: {}}", "time=0 ease=0 noise=2,1337,1,1,4,1,0,0,0,0,0"},
        {"{time: 0, noise: {seed: 0, type: 'whitenoise'}}",
         "time=0 ease=0 noise=2,1337,1,1,4,1,0,0,0,0,0"},
        {"{time: 0, noise: {type: 7}}", "time=0 ease=0 noise=2,1337,1,1,4,1,0,0,0,0,0"},
        {"{time: 0, noise: {type: 'cellular', seed: 5, timeScale: {x: 2, y: 3}, octaves: 2, "
         "frequency: 0.5, position: {x: 1, y: 2}, scale: {x: 3, y: 4}, rotation: 6}}",
         "time=0 ease=0 noise=6,5,2,3,2,0.5,1,2,3,4,6"},
        {"{time: 0, shaderParams: [[1, 2, 3, 4], [5, 6, 7, 8]]}",
         "time=0 ease=0 params=1,2,3,4;5,6,7,8"},
        {"{time: 0, shaderParams: {v1: [1, 2, 3, 4]}}", "time=0 ease=0 params=0,0,0,0;1,2,3,4"},
        {"{time: 0, shaderParams: {v0: [1, 2, 3]}}",
         "time=0 ease=0 params=nan,nan,nan,nan;0,0,0,0"},
        {"{time: 0, shaderParams: {v0: [1, 2, 3, 4, 5], v1: {x: 1, y: 2}}}",
         "time=0 ease=0 params=1,2,3,4;1,2,nan,nan"},
        {"{}", "time=nan ease=0"},
    };
    for (const FrameCase& frameCase : cases) {
        // Without this, the frame of the previous case could pass for the current one if no call
        // were made.
        uiCallRecord() = {};
        settle(std::string("ui.addAnimation(1, 2, [") + frameCase.frame + "])");
        // An assertion, because the next line indexes the list.
        ASSERT_EQ(uiCallRecord().frames.size(), 1u) << frameCase.frame;
        EXPECT_EQ(describe(uiCallRecord().frames[0]), frameCase.read) << frameCase.frame;
    }
}

TEST_F(UiAnimationBindingsTest, KeepsEveryFrameInArrayOrder) {
    // The times run backwards to show that frames are not sorted. The number 5 is accepted as a
    // frame because reading a property of a number gives undefined.
    settle("ui.addAnimation(1, 2, [{time: 2}, {time: 1, looping: true}, 5])");
    ASSERT_EQ(uiCallRecord().frames.size(), 3u);
    EXPECT_EQ(describe(uiCallRecord().frames[0]), "time=2 ease=0");
    EXPECT_EQ(describe(uiCallRecord().frames[1]), "time=1 ease=0 looping");
    EXPECT_EQ(describe(uiCallRecord().frames[2]), "time=nan ease=0");
}

// An empty `calls` means that the native side must not be reached. whenFound belongs to a C result
// of 1, whenMissing to 0.
struct ResultCase {
    const char* script;
    std::vector<std::string> calls;
    const char* whenFound;
    const char* whenMissing;
};

// addAnimation resolves to an index or -1, while updateAnimation, setAnimationTime and
// clearAnimationTime resolve to a boolean. The others resolve to undefined even when the native
// call fails, so a script cannot see that failure.
TEST_F(UiAnimationBindingsTest, SettlesByEachFunctionsResultForm) {
    const ResultCase cases[] = {
        {"ui.addAnimation(1, 2, [{time: 0}])",
         {"createAnimation(1,2,1)"},
         "resolved:7",
         "resolved:-1"},
        {"ui.addAnimation(1, 2, {time: 0})", {}, "resolved:-1", "resolved:-1"},
        {"ui.addAnimation(1, 2, 5)", {}, "resolved:-1", "resolved:-1"},
        {"ui.addAnimation(1, 2, [])", {}, "resolved:-1", "resolved:-1"},
        {"ui.updateAnimation(1, 2, 3, [{time: 0}, {time: 1}])",
         {"updateAnimation(1,2,3,2)"},
         "resolved:true",
         "resolved:false"},
        {"ui.startAnimation(1, 2, 9)",
         {"startAnimation(1,2,9)"},
         "resolved:undefined",
         "resolved:undefined"},
        {"ui.stopAnimation(1, 2)",
         {"stopAnimation(1,2)"},
         "resolved:undefined",
         "resolved:undefined"},
        {"ui.setAnimationTime(1, 2, 0, 'x')",
         {"setAnimationTime(1,2,0,NaN)"},
         "resolved:true",
         "resolved:false"},
        {"ui.setAnimationTime(1, 2, 0, 0.25)",
         {"setAnimationTime(1,2,0,0.25)"},
         "resolved:true",
         "resolved:false"},
        {"ui.clearAnimationTime(1, 2)",
         {"clearAnimationTime(1,2)"},
         "resolved:true",
         "resolved:false"},
        {"ui.onAnimationEnd(1, 2, -1, () => {})",
         {"setOnAnimationEnd(1,2,-1,bridge,user)"},
         "resolved:undefined",
         "resolved:undefined"},
        {"ui.onAnimationEnd(1, 2, 0, null)",
         {"setOnAnimationEnd(1,2,0,none,none)"},
         "resolved:undefined",
         "resolved:undefined"},
    };
    for (const ResultCase& resultCase : cases) {
        for (const int cResult : {1, 0}) {
            uiCallRecord() = {};
            // Set after the reset, which puts the result back to 1.
            uiCallRecord().result = cResult;
            EXPECT_EQ(settle(resultCase.script),
                      cResult ? resultCase.whenFound : resultCase.whenMissing)
                << resultCase.script;
            // The same calls are expected for both results, since a failing call is recorded too.
            EXPECT_EQ(calls(), resultCase.calls) << resultCase.script;
        }
    }
}

// Here the return value is the boolean itself and not a promise, which the strict comparison
// shows. An empty list and a value that is not a list are treated alike.
TEST_F(UiAnimationBindingsTest, AnUpdateWithoutKeyFramesGivesAPlainFalseAtOnce) {
    EXPECT_EQ(eval("(() => { const r = ui.updateAnimation(1, 2, 0, []); "
                   "return String(r === false); })()"),
              "true");
    EXPECT_EQ(eval("String(ui.updateAnimation(1, 2, 0, 'frames'))"), "false");
    // Gives any call that was queued by mistake the chance to be recorded before the check.
    runUntilIdle();
    EXPECT_TRUE(calls().empty());
}

TEST_F(UiAnimationBindingsTest, MalformedKeyFramesThrowAtOnceAndQueueNothing) {
    // One bad frame refuses the whole list, including the valid frame before it. The message names
    // 'ease' because that is the property whose read fails on null.
    EXPECT_EQ(thrown("ui.addAnimation(1, 2, [{time: 0}, null])"),
              "TypeError: cannot read property 'ease' of null");
    // An error thrown by a script getter reaches the caller unchanged.
    EXPECT_EQ(thrown("ui.updateAnimation(1, 2, 0, [{get time() { throw new Error('no'); }}])"),
              "Error: no");
    EXPECT_EQ(thrown("ui.addAnimation(1, 2, [{time: Symbol()}])"),
              "TypeError: cannot convert symbol to number");
    runUntilIdle();
    EXPECT_TRUE(calls().empty());
}

// The limit is checked against the length, before any frame is read. 65537 is one more than
// allowed, and 2 ** 32 - 1 is the greatest length a JavaScript array can have.
TEST_F(UiAnimationBindingsTest, TooManyKeyFramesAreRefusedUnread) {
    EXPECT_EQ(thrown("ui.addAnimation(1, 2, " + unreadableList("2 ** 32 - 1") + ")"),
              "RangeError: animation has more than 65536 keys");
    EXPECT_EQ(thrown("ui.updateAnimation(1, 2, 0, " + unreadableList("65537") + ")"),
              "RangeError: animation has more than 65536 keys");
    runUntilIdle();
    EXPECT_TRUE(calls().empty());
}

TEST_F(UiAnimationBindingsTest, AnEndCallbackReachesTheScriptWithTheEndTime) {
    settle("ui.onAnimationEnd(1, 2, 3, (t) => { ends.push(t); })");
    ASSERT_NE(uiCallRecord().endHold, nullptr);
    // Plays the end of the animation: the bridge gets the held pointer and the end time, as the
    // native side would pass them.
    uiAnimationEndBridge(uiCallRecord().endHold.get(), 2.5);
    // The script function has not necessarily run when the bridge returns, so the queued tasks are
    // worked off first.
    runAllTasks();
    EXPECT_EQ(eval("ends.join(',')"), "2.5");
}

// A second function for the same window, element and animation goes into the existing context. The
// pointer that the native side already has therefore stays valid.
TEST_F(UiAnimationBindingsTest, ReplacingTheFunctionKeepsTheContextTheAnimationHolds) {
    settle("ui.onAnimationEnd(1, 2, 3, (t) => { ends.push('old'); })");
    // Only a plain pointer that owns nothing; the share in endHold is what keeps the context
    // alive.
    void* const user = uiCallRecord().endHold.get();
    settle("ui.onAnimationEnd(1, 2, 3, (t) => { ends.push('new'); })");
    runAllTasks();
    EXPECT_EQ(uiCallRecord().endHold.get(), user);
    EXPECT_EQ(endContexts(), 1u);
    // Calls through the pointer from the first installation, yet only the new function may run.
    uiAnimationEndBridge(user, 1);
    runAllTasks();
    EXPECT_EQ(eval("ends.join(',')"), "new");
}

// An animation that goes (with its element, renderable or window) lets go
// of its end callback, so the script function is not kept until a restart.
TEST_F(UiAnimationBindingsTest, TheContextIsReleasedWhenTheAnimationLetsGoOfIt) {
    settle("ui.onAnimationEnd(1, 2, 3, () => {})");
    EXPECT_EQ(endContexts(), 1u);
    // Stands for the animation's end of life. The release is queued, so the count drops only after
    // the tasks have run.
    uiCallRecord().endHold.reset();
    runAllTasks();
    EXPECT_EQ(endContexts(), 0u);
}

TEST_F(UiAnimationBindingsTest, ClearingOrAFailedInstallationReleasesTheContext) {
    settle("ui.onAnimationEnd(1, 2, 3, () => {})");
    // Passing null installs an empty share, which replaces the one held and so frees the context.
    settle("ui.onAnimationEnd(1, 2, 3, null)");
    runAllTasks();
    EXPECT_EQ(endContexts(), 0u);
    // With a result of 0 the record does not take the share, so nothing on the native side keeps
    // the new context alive.
    uiCallRecord().result = 0;
    settle("ui.onAnimationEnd(1, 2, -1, () => {})");
    runAllTasks();
    EXPECT_EQ(endContexts(), 0u);
}

} // namespace
