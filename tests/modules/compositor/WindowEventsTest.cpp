/*
 * Calls the registered callback tables as the compositor would and checks which script events come
 * out, with which payload and in which order. The fixture subscribes one recorder to all the names
 * in eventNames. A test then makes its reports, and heard() delivers what is pending, returns it
 * as one line and empties the record, so the next check starts from nothing. Window and key
 * reports come from one table and raw reports from another, but both end in the same list. Resizes
 * are caused through applyConfigure instead of a callback.
 */
#include "CompositorScriptFixture.h"
#include "compositor/CallbackTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

// This is a script array literal that listen() pastes into its code. An event whose name is not in
// it goes unrecorded, and a test would take that for silence.
constexpr const char* eventNames =
    "['windowClosed', 'windowResized', 'windowFocusChanged', 'windowOutputStateChanged', "
    "'displaysChanged', 'keyDown', 'keyUp', 'keyRepeat', 'keyModifiers', 'textInput', "
    "'textRepeat']";

class WindowEventsTest : public TeskTest::CompositorScriptFixture {
protected:
    WindowEventsTest() { listen(); }

    // Every event as "name payload-JSON", in arrival order.
    void listen() {
        // The list and the listeners belong to the current script context, so a test that restarts
        // the engine has to call this again.
        eval(std::string("globalThis.heard = [];") + eventNames +
             ".forEach((name) => Event.on(name, (payload) => "
             "heard.push(name + ' ' + JSON.stringify(payload))));");
    }

    std::string heard() {
        deliverEvents();
        const std::string text = eval("heard.join(' | ')");
        // The text is taken before the list is emptied, and emptying it in place keeps the array
        // the listeners push to.
        eval("heard.length = 0;");
        return text;
    }

    // The table is looked up again at each call, so after a restart a test gets the one that is
    // current then.
    static TeskCompositorCallbacks callbacks() {
        return *TeskGlobal::compositorCallbacks().current();
    }
    static TeskRawCallbacks rawCallbacks() { return *TeskGlobal::rawCallbacks().current(); }
};

TEST_F(WindowEventsTest, EachReportBecomesOneEventWithItsPayloadInOrder) {
    const TeskCompositorCallbacks c = callbacks();
    const TeskRawCallbacks raw = rawCallbacks();
    // The time 0x80000000 arrives as a signed 32-bit number: 2147483648 - 4294967296 =
    // -2147483648. A null text becomes an empty string, and the output flag becomes a word,
    // 'suspended' for false and 'active' for true. The last row passes a null opaque pointer,
    // which must give no event at all.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { c.keyDown(c.opaque, 3, 1, 1000); }, R"(keyDown {"key":1,"time":1000,"id":3})"},
        {[&] { c.keyUp(c.opaque, 3, 1, 1010); }, R"(keyUp {"key":1,"time":1010,"id":3})"},
        {[&] { c.keyRepeat(c.opaque, 3, 30, 0x80000000u); },
         R"(keyRepeat {"key":30,"time":-2147483648,"id":3})"},
        {[&] { c.keyModifiers(c.opaque, 3, 1, 2, 4, 1); },
         R"(keyModifiers {"depressed":1,"latched":2,"locked":4,"group":1,"id":3})"},
        {[&] { c.textInput(c.opaque, 3, "a\xc3\xa9"); },
         "textInput {\"text\":\"a\xc3\xa9\",\"id\":3}"},
        {[&] { c.textInput(c.opaque, 3, nullptr); }, R"(textInput {"text":"","id":3})"},
        {[&] { c.textRepeat(c.opaque, 3, "a"); }, R"(textRepeat {"text":"a","id":3})"},
        {[&] { c.windowClosed(c.opaque, 3); }, R"(windowClosed {"id":3})"},
        {[&] { raw.windowFocusChanged(raw.opaque, 3, true); },
         R"(windowFocusChanged {"id":3,"focused":true})"},
        {[&] { raw.windowOutputStateChanged(raw.opaque, 3, false); },
         R"(windowOutputStateChanged {"id":3,"state":"suspended"})"},
        {[&] { raw.windowOutputStateChanged(raw.opaque, 3, true); },
         R"(windowOutputStateChanged {"id":3,"state":"active"})"},
        {[&] { raw.displaysChanged(raw.opaque); }, "displaysChanged {}"},
        {[&] { c.keyDown(nullptr, 3, 1, 1000); }, ""},
    };
    // Events are collected after each single report, so a second event from one report would show
    // as an extra " | " part.
    for (const auto& [report, expected] : cases) {
        report();
        EXPECT_EQ(heard(), expected) << expected;
    }
}

// Key press, then the text it produced, in the order reported.
TEST_F(WindowEventsTest, EventsKeepTheOrderOfTheReports) {
    // All three reports are made before anything is delivered, so the check covers the order in
    // which waiting events are kept.
    const TeskCompositorCallbacks c = callbacks();
    c.keyDown(c.opaque, 3, 30, 5);
    c.textInput(c.opaque, 3, "a");
    c.keyUp(c.opaque, 3, 30, 6);
    EXPECT_EQ(heard(), R"(keyDown {"key":30,"time":5,"id":3} | textInput {"text":"a","id":3} | )"
                       R"(keyUp {"key":30,"time":6,"id":3})");
}

TEST_F(WindowEventsTest, OnlyANewSizeIsReportedAsAResize) {
    installCompositor();
    addWindow(3, 1280, 40);
    // The window already has this size, so nothing may be heard. The next configure changes both
    // sides and must give exactly one event.
    compositor.applyConfigure(3, 1280, 40);
    EXPECT_EQ(heard(), "");
    compositor.applyConfigure(3, 800, 600);
    EXPECT_EQ(heard(), R"(windowResized {"id":3,"width":800,"height":600})");
}

// After a restart the same runtime takes the events into its new context,
// each once.
TEST_F(WindowEventsTest, AfterARestartEachEventReachesTheNewContextOnce) {
    installCompositor();
    addWindow(3, 1280, 40);
    // The module has to be registered in the new context before listen() can subscribe there, and
    // the callbacks are fetched after that. Window 3 was added before the restart and must still
    // report its resize.
    restartEngine();
    registerModule();
    listen();
    const TeskCompositorCallbacks c = callbacks();
    c.keyDown(c.opaque, 3, 1, 7);
    compositor.applyConfigure(3, 640, 480);
    rawCallbacks().displaysChanged(rawCallbacks().opaque);
    EXPECT_EQ(heard(), R"(keyDown {"key":1,"time":7,"id":3} | )"
                       R"(windowResized {"id":3,"width":640,"height":480} | displaysChanged {})");
}

TEST_F(WindowEventsTest, WithoutListenersEventsAreDroppedQuietly) {
    // This takes the recorder off keyDown but leaves the heard list in place, so an empty result
    // means that the event itself was dropped.
    eval("Event.offAll('keyDown');");
    const TeskCompositorCallbacks c = callbacks();
    c.keyDown(c.opaque, 3, 1, 7);
    EXPECT_EQ(heard(), "");
}

} // namespace
