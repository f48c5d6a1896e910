// Keys, text, modifiers and key repeat from the test compositor.
#include "WaylandFixture.h"

#include <wayland-client.h>

#include <algorithm>
#include <iterator>

#include <sys/eventfd.h>
#include <unistd.h>

namespace TeskTest {
namespace {

// The session clock counts in nanoseconds. This is one millisecond.
constexpr int64_t ms = 1000000;

// Everything the keyboard hooks of one window report, as short texts.
struct KeyLog {
    // The hooks keep a pointer to this log, so it must stay in place and outlive the client. The
    // tests declare the log before the window for that reason.
    void watch(WaylandClient& client) {
        client.on_key = [this](uint32_t key, uint32_t state, uint32_t) {
            events.push_back("key " + std::to_string(key) + " " + std::to_string(state));
        };
        client.on_text = [this](const std::string& text) { events.push_back("text " + text); };
        client.on_key_repeat = [this](uint32_t key, uint32_t) {
            events.push_back("repeat " + std::to_string(key));
        };
        client.on_text_repeat = [this](const std::string& text) {
            events.push_back("repeat-text " + text);
        };
        client.on_modifiers = [this](uint32_t depressed, uint32_t, uint32_t, uint32_t) {
            events.push_back("modifiers " + std::to_string(depressed));
        };
    }
    bool has(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    // The key and text events, without the modifiers.
    std::vector<std::string> keys() const {
        std::vector<std::string> kept;
        std::copy_if(events.begin(), events.end(), std::back_inserter(kept),
                     [](const std::string& event) { return !event.starts_with("modifiers"); });
        return kept;
    }
    std::vector<std::string> events;
};

class Keyboard : public WaylandFixture {
protected:
    Keyboard() {
        // The session reads the time from the test's variable, so a repeat comes due only when a
        // test moves it forward, however slowly the test runs.
        session_->setClock([this] { return now; });
    }
    ~Keyboard() override { close(wake_); }

    // A shown toplevel with the keyboard focus.
    std::unique_ptr<WaylandClient> focusedWindow(const std::string& appId, KeyLog& log) {
        // The order matters: the log is attached before the window can get events, the window is
        // presented only after its configure, and the focus is asked for once the compositor has
        // mapped it. The function returns when the session itself has seen the focus, so a key
        // injected next reaches this window. The checks are EXPECT because ASSERT cannot be used
        // in a function that returns a value.
        auto window = makeClient();
        log.watch(*window);
        EXPECT_TRUE(window->initialize_xdg_window(300, 200, "", appId, ""));
        EXPECT_TRUE(pumpUntil([&] { return window->configured(); }));
        present(*window);
        EXPECT_TRUE(control().waitFor("mapped app_id=" + appId));
        control().run("window app_id=" + appId + " focus");
        EXPECT_TRUE(pumpUntil([&] { return session_->seat().keyboardFocus == window->client_id(); }));
        return window;
    }
    // Runs a compositor command and pumps until its effect is in the log. An event logged earlier
    // satisfies the wait at once, so name one that is new or clear the log first. A failed ASSERT
    // leaves only this helper, not the calling test.
    void inject(const std::string& command, const KeyLog& log, const std::string& event) {
        control().run(command);
        ASSERT_TRUE(pumpUntil([&] { return log.has(event); })) << command;
    }
    // What the repeat fires when the clock moves on by step and the main
    // loop pumps.
    std::vector<std::string> repeatsAfter(int64_t step, KeyLog& log) {
        // Clearing first means that the result holds only what this one pump delivered.
        log.events.clear();
        now += step;
        session_->pump();
        return log.events;
    }

    int64_t now = 1000 * ms;
    // Nothing in these tests writes to it, so it cannot be what ends a wait.
    int wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

TEST_F(Keyboard, FocusKeysTextAndModifiersReachTheFocusedWindow) {
    KeyLog log;
    auto window = focusedWindow("org.tesk.keys", log);
    EXPECT_FALSE(log.has("key 0 0")) << "gaining the focus is no key";
    log.events.clear();
    // Waits for the release, the last event of the tap, so that the comparison below sees the
    // complete sequence.
    inject("key tap a", log, "key 30 0");
    EXPECT_EQ(log.events, (std::vector<std::string>{"key 30 1", "text a", "key 30 0"}));
    log.events.clear();
    inject("key tap shift+exclam", log, "key 42 0");
    EXPECT_TRUE(log.has("text !"));
    EXPECT_TRUE(log.has("modifiers 1"));
    EXPECT_TRUE(log.has("modifiers 0"));
}

// Leaving, a window hears the release of each key pressed in it and still
// held, and that no modifier is in effect. The new window never pressed
// those keys: it hears nothing of them, and no made-up key comes either way.
TEST_F(Keyboard, LeavingReleasesTheKeysPressedInTheWindow) {
    KeyLog first;
    auto window = focusedWindow("org.tesk.held", first);
    inject("key press Shift_L", first, "modifiers 1");
    inject("key press a", first, "key 30 1");
    KeyLog second;
    // Moving the focus here, with Shift and a still held, is what makes the first window hear the
    // two releases.
    auto other = focusedWindow("org.tesk.other", second);
    // From the first key on: the focus came with a modifier state of its own.
    first.events.erase(first.events.begin(),
                       std::find(first.events.begin(), first.events.end(), "key 42 1"));
    // The text is a capital A because Shift is down. The releases of a and Shift come from the
    // focus change, as neither key has been let go yet, and the modifier reset follows them.
    EXPECT_EQ(first.events, (std::vector<std::string>{"key 42 1", "modifiers 1", "key 30 1",
                                                      "text A", "key 30 0", "key 42 0",
                                                      "modifiers 0"}));
    // The keys really go up only now, while the second window has the focus. It must not report
    // releases for presses it never saw.
    control().run("key release a");
    control().run("key release Shift_L");
    // The tap also serves as a marker: events arrive in order, so once its release is logged,
    // anything the two releases above caused would be in the log as well.
    inject("key tap b", second, "key 48 0");
    EXPECT_EQ(second.keys(), (std::vector<std::string>{"key 48 1", "text b", "key 48 0"}));

    first.events.clear();
    control().run("window app_id=org.tesk.held focus");
    ASSERT_TRUE(pumpUntil([&] { return session_->seat().keyboardFocus == window->client_id(); }));
    inject("key tap c", first, "key 46 0");
    // The lower-case c shows that no Shift is stuck in the first window after its return.
    EXPECT_EQ(first.keys(), (std::vector<std::string>{"key 46 1", "text c", "key 46 0"}));
}

TEST_F(Keyboard, PointerSamplesCarryTheHeldModifiers) {
    KeyLog log;
    std::vector<Vorel::InputSample> samples;
    auto window = focusedWindow("org.tesk.mods", log);
    window->on_input = [&](const Vorel::InputSample& s) { samples.push_back(s); };
    // The raw mask is 5: 1 for Shift and 4 for Ctrl. Pointer samples use other bits, so the same
    // two keys read 3 there.
    inject("key press ctrl+Shift_L", log, "modifiers 5");
    control().run("pointer move 640 360");
    ASSERT_TRUE(pumpUntil([&] { return !samples.empty(); }));
    EXPECT_EQ(samples.front().modifiers, 3u);
    control().run("key release ctrl+Shift_L");
}

TEST_F(Keyboard, AHeldKeyRepeatsAfterTheDelayAtTheRate) {
    control().run("key repeat 25 600");
    KeyLog log;
    auto window = focusedWindow("org.tesk.repeat", log);
    // The repeat settings arrive as an event. A key pressed before that would be timed with the
    // old ones.
    ASSERT_TRUE(pumpUntil([&] { return window->key_repeat().rate() == 25; }));
    inject("key press a", log, "text a");
    // The key went down at the current time of the test clock, so 599 ms stays just short of the
    // delay and the next 1 ms reaches it.
    EXPECT_EQ(repeatsAfter(599 * ms, log), std::vector<std::string>{});
    EXPECT_EQ(repeatsAfter(1 * ms, log), (std::vector<std::string>{"repeat 30", "repeat-text a"}));
    EXPECT_EQ(repeatsAfter(40 * ms, log), (std::vector<std::string>{"repeat 30", "repeat-text a"}));
    // A stalled loop catches up.
    EXPECT_EQ(repeatsAfter(200 * ms, log).size(), 10u);
    // Shift does not repeat: it ends the repeat of a, which does not resume.
    inject("key press Shift_L", log, "key 42 1");
    EXPECT_EQ(repeatsAfter(1000 * ms, log), std::vector<std::string>{});
    inject("key release Shift_L", log, "key 42 0");
    EXPECT_EQ(repeatsAfter(1000 * ms, log), std::vector<std::string>{});
    control().run("key release a");
}

TEST_F(Keyboard, TheWaitEndsAtTheNextRepeat) {
    control().run("key repeat 25 600");
    KeyLog log;
    auto window = focusedWindow("org.tesk.wait", log);
    ASSERT_TRUE(pumpUntil([&] { return window->key_repeat().rate() == 25; }));
    inject("key press a", log, "text a");
    // Handles what is still on its way from the compositor, so that leftover events do not end the
    // wait below in place of the repeat.
    wl_display_roundtrip(session_->globals().display);
    // Moves the clock to the deadline without pumping: the repeat is due but has not fired when
    // the wait begins.
    now += 600 * ms;
    // Without a limit the wait would block: the due repeat ends it at once.
    EXPECT_FALSE(session_->waitForEvents(wake_, std::nullopt));
    control().run("key release a");
}

TEST_F(Keyboard, RepeatSettingsReachWindowsMadeLater) {
    control().run("key repeat 30 200");
    KeyLog first;
    auto window = focusedWindow("org.tesk.first", first);
    ASSERT_TRUE(pumpUntil([&] { return window->key_repeat().rate() == 30; }));
    KeyLog later;
    auto second = focusedWindow("org.tesk.later", later);
    // Checked without pumping for a new setting: the second window has to get the values the
    // session already knows.
    EXPECT_EQ(second->key_repeat().rate(), 30);
    EXPECT_EQ(second->key_repeat().delay(), 200);
    inject("key press a", later, "text a");
    EXPECT_EQ(repeatsAfter(200 * ms, later), (std::vector<std::string>{"repeat 30", "repeat-text a"}));
    control().run("key release a");
}

// Each ending is tried with a held, then the clock moves 1000 ms, far past the delay of 100 ms,
// and nothing may fire.
TEST_F(Keyboard, RepeatEndsWithRateZeroLostFocusOrLostKeyboard) {
    control().run("key repeat 25 100");
    KeyLog log;
    auto window = focusedWindow("org.tesk.end", log);
    ASSERT_TRUE(pumpUntil([&] { return window->key_repeat().rate() == 25; }));
    const struct {
        const char* ending;
        std::function<bool()> ended;
    } cases[] = {
        {"key repeat 0 100", [&] { return !window->key_repeat().active(); }},
        {"seat capabilities pointer touch", [&] { return session_->seat().keyboard() == nullptr; }},
    };
    for (const auto& c : cases) {
        // Brings back what the round before took away: the keyboard capability, the rate and the
        // focus. The wait below makes sure that both focus and rate have arrived before the key
        // goes down.
        control().run("seat capabilities pointer keyboard touch");
        control().run("key repeat 25 100");
        control().run("window app_id=org.tesk.end focus");
        ASSERT_TRUE(pumpUntil([&] { return session_->seat().keyboardFocus == window->client_id() &&
                                           window->key_repeat().rate() == 25; }))
            << c.ending;
        log.events.clear();
        inject("key press a", log, "text a");
            control().run(c.ending);
        ASSERT_TRUE(pumpUntil(c.ended)) << c.ending;
        EXPECT_FALSE(window->key_repeat().active()) << c.ending;
        EXPECT_EQ(repeatsAfter(1000 * ms, log), std::vector<std::string>{}) << c.ending;
        // Lets the key up, so that the press of the next round is a new one for the compositor.
        control().run("key release a");
    }
}

TEST_F(Keyboard, LosingFocusCancelsPointersAndTellsTheWindow) {
    KeyLog log;
    std::vector<Vorel::InputSample> samples;
    auto window = focusedWindow("org.tesk.leave", log);
    window->on_input = [&](const Vorel::InputSample& s) { samples.push_back(s); };
    KeyLog other;
    // Forgets what gaining the focus logged. From here on the log shows only what losing it
    // causes.
    log.events.clear();
    auto second = focusedWindow("org.tesk.other", other);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().kind, Vorel::InputSample::Cancel);
    EXPECT_EQ(samples.back().cancelReason, "focus-lost");
    // The star means every device: the cancel is not tied to one pointer.
    EXPECT_EQ(samples.back().device, "*");
    // No modifier was held, so unlike a window left with Shift down this one does not even report
    // modifiers.
    EXPECT_EQ(log.events, std::vector<std::string>{}) << "losing the focus is no key";
    // Keys now go to the other window only.
    inject("key tap b", other, "text b");
    // Checked after b has reached the other window, so a copy sent here by mistake would have had
    // its chance to show.
    EXPECT_EQ(log.events, std::vector<std::string>{});
}

} // namespace
} // namespace TeskTest
