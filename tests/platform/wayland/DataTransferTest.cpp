// The clipboard and drops against the test compositor: reading the
// selection, following a drag over a window's elements, and delivering or
// refusing the drop.
#include "WaylandFixture.h"

#include "platform/wayland/Pipe.h"
#include "platform/wayland/PipeReader.h"
#include "platform/wayland/WriterSlots.h"

#include <gtest/gtest.h>

#include <wayland-client.h>

#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <sstream>

#include <string>
#include <thread>
#include <vector>

namespace TeskTest {
namespace {

class DataTransfer : public WaylandFixture {
protected:
    explicit DataTransfer(const CompositorOptions& options = {}) : WaylandFixture(options) {}
    ~DataTransfer() override { close(wake_); }
    // Waits and pumps as the main loop does, which is where drops are
    // delivered, until done() holds.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            session_->waitForEvents(wake_, 1.0);
            session_->pump();
        }
        return done();
    }
    // A focused toplevel of 400 x 300 whose left half (element 5) takes
    // plain text; the compositor's position of its top-left corner.
    void openWindow() {
        window_ = makeClient();
        ASSERT_TRUE(window_->initialize_xdg_window(400, 300, "", "org.tesk.data", ""));
        ASSERT_TRUE(pumpUntil([&] { return window_->configured(); }));
        present(*window_);
        ASSERT_TRUE(control().waitFor("mapped app_id=org.tesk.data"));
        control().run("window app_id=org.tesk.data focus");
        const CompositorAnswer state = control().run("window app_id=org.tesk.data");
        x_ = state.number("x");
        y_ = state.number("y");
        window_->on_drop_target = [](float x, float) {
            if (x >= 200) {
                return TeskDrag::Target{};
            }
            return TeskDrag::Target{5, {"image/png", "text/plain"}, 1, x, 0};
        };
        window_->on_drag_event = [this](const TeskDrag::Event& event) { events_.push_back(event); };
    }
    // Runs a command that needs this client to serve data: the session is
    // pumped until the answer comes, which wakes the wait.
    CompositorAnswer runServing(const std::string& command) {
        auto answer = std::async(std::launch::async, [this, command] {
            const CompositorAnswer got = control().run(command);
            const uint64_t one = 1;
            EXPECT_EQ(write(wake_, &one, sizeof one), 8);
            return got;
        });
        runUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        uint64_t woken = 0;
        EXPECT_EQ(read(wake_, &woken, sizeof woken), 8);
        return answer.get();
    }
    void movePointer(double x, double y) {
        control().run("pointer move " + std::to_string(x_ + x) + " " + std::to_string(y_ + y));
    }
    std::vector<std::string> phases() const {
        std::vector<std::string> seen;
        for (const auto& event : events_) {
            seen.push_back(event.phase);
        }
        return seen;
    }
    bool sawPhase(const std::string& phase) const {
        const auto seen = phases();
        return std::find(seen.begin(), seen.end(), phase) != seen.end();
    }
    // Presses outside the window and starts the compositor's drag there.
    void startDrag(const std::string& text) {
        control().run("pointer move 1 1");
        control().run("pointer button left press");
        control().run("drag start " + CompositorControl::quote(text));
    }

    int wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // These outlive the window, whose closing still reports input and drags.
    std::vector<Vorel::InputSample> samples_;
    std::vector<TeskDrag::Event> events_;
    std::unique_ptr<WaylandClient> window_;
    double x_ = 0;
    double y_ = 0;
};

TEST_F(DataTransfer, TheSelectionIsReadWithTheBestTextTypeAndWithoutOneNotAtAll) {
    openWindow();
    std::string text;
    EXPECT_FALSE(window_->get_clipboard_text(text)) << "no selection yet";
    control().run("clipboard set " + CompositorControl::quote("only utf8 \xE2\x82\xAC") +
                  " UTF8_STRING image/png");
    ASSERT_TRUE(pumpUntil([&] { return window_->get_clipboard_text(text); }));
    EXPECT_EQ(text, "only utf8 \xE2\x82\xAC");

    control().run("clipboard set picture image/png");
    ASSERT_TRUE(pumpUntil([&] { return !window_->get_clipboard_text(text); }));
    EXPECT_EQ(text, "");
    control().run("clipboard clear");
    EXPECT_TRUE(pumpUntil([&] { return !window_->get_clipboard_text(text); }));
}

// An offer the reader took off the socket and nothing dispatched yet is
// still the session's to destroy: a leak checker sees it otherwise.
TEST_F(DataTransfer, AnOfferReadButNeverDispatchedGoesWithTheSession) {
    openWindow();
    control().run("clipboard set queued");
    const int socket = wl_display_get_fd(session_->globals().display);
    const auto unread = [socket] {
        int bytes = 0;
        return ioctl(socket, FIONREAD, &bytes) == 0 ? bytes : -1;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (unread() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(unread(), 0);
}

TEST_F(DataTransfer, ADragIsFollowedOverTheAcceptingElementAndItsDropDelivered) {
    openWindow();
    startDrag("dropped text");
    movePointer(300, 100);
    movePointer(310, 100);
    movePointer(50, 100);
    ASSERT_TRUE(pumpUntil([&] { return sawPhase("enter"); }));
    EXPECT_EQ(events_.size(), 1u) << "nothing over the part that takes nothing";
    ASSERT_TRUE(control().waitFor("drag-accepted"));
    EXPECT_EQ(control().run("drag").text("accepted"), "text/plain");

    movePointer(60, 100);
    ASSERT_TRUE(pumpUntil([&] { return sawPhase("over"); }));
    control().run("pointer button left release");
    ASSERT_TRUE(runUntil([&] { return sawPhase("drop"); }));
    const TeskDrag::Event& dropped = events_.back();
    EXPECT_EQ(phases().front(), "enter");
    EXPECT_EQ(std::count_if(events_.begin(), events_.end() - 1,
                         [](const auto& e) { return e.phase != "over"; }), 1);
    EXPECT_EQ(dropped.elementId, 5);
    EXPECT_EQ(dropped.mimeType, "text/plain");
    EXPECT_EQ(std::string(dropped.data.begin(), dropped.data.end()), "dropped text");
    EXPECT_EQ(dropped.action, 1u);
    EXPECT_NEAR(dropped.x, 60, 0.01);
    EXPECT_TRUE(control().waitFor("drag-finished"));
}

TEST_F(DataTransfer, LeavingTheElementTellsTheWindowAndWithdrawsTheAcceptance) {
    openWindow();
    startDrag("moved off");
    movePointer(50, 100);
    ASSERT_TRUE(pumpUntil([&] { return sawPhase("enter"); }));
    movePointer(300, 100);
    ASSERT_TRUE(pumpUntil([&] { return sawPhase("leave"); }));
    EXPECT_EQ(events_.back().elementId, 5);
    EXPECT_EQ(events_.back().mimeType, "text/plain");
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("drag").text("accepted"), "");
    EXPECT_EQ(wl_display_get_error(session_->globals().display), 0) << "withdrawn without offence";
    control().run("pointer button left release");
}

// The reader thread cannot start: the drop is refused like any other, and
// the next drop is read as usual.
TEST_F(DataTransfer, ADropWhoseReaderCannotStartIsRefusedWithoutBlockingTheNext) {
    openWindow();
    session_->dataDevice().dropTarget().setThreadStart([](std::function<void()>) { return false; });
    startDrag("refused");
    movePointer(50, 100);
    ASSERT_TRUE(pumpUntil([&] { return sawPhase("enter"); }));
    ASSERT_TRUE(control().waitFor("drag-accepted"));
    control().run("pointer button left release");
    ASSERT_TRUE(pumpUntil([&] { return sawPhase("leave"); }));
    EXPECT_FALSE(sawPhase("drop"));
    EXPECT_FALSE(session_->dataDevice().dropTarget().transferPending());

    session_->dataDevice().dropTarget().setThreadStart(DetachedThread::start);
    events_.clear();
    startDrag("taken");
    movePointer(50, 100);
    ASSERT_TRUE(pumpUntil([&] { return sawPhase("enter"); }));
    ASSERT_TRUE(control().waitFor("drag-accepted"));
    control().run("pointer button left release");
    ASSERT_TRUE(runUntil([&] { return sawPhase("drop"); }));
    EXPECT_EQ(std::string(events_.back().data.begin(), events_.back().data.end()), "taken");
}

TEST_F(DataTransfer, TheClipboardIsOfferedOnceThereWasInputAndServedAsText) {
    auto early = makeClient();
    ASSERT_TRUE(session_->connect());
    EXPECT_FALSE(early->set_clipboard_text("too early")) << "no input serial yet";
    openWindow();
    ASSERT_TRUE(pumpUntil([&] { return session_->lastInputSerial() != 0; }));
    ASSERT_TRUE(window_->set_clipboard_text("first"));
    ASSERT_TRUE(window_->set_clipboard_text("clip \xE2\x82\xAC"));
    // The control channel is not ordered with this connection: the selection
    // is asked for once the compositor has handled the requests.
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("clipboard types").words(),
              (std::vector<std::string>{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"}));
    // The compositor reads while this client serves from its writer threads.
    EXPECT_EQ(runServing("clipboard get text/plain").text("text"), "clip \xE2\x82\xAC");
    // A paste of another type gets an empty, closed pipe.
    auto pipe = Pipe::open();
    ASSERT_TRUE(pipe);
    session_->dataDevice().clipboard().send("image/png", dup(pipe->writeEnd()));
    pipe->closeWriteEnd();
    EXPECT_TRUE(PipeReader(PipeReader::drop).read(pipe->readEnd()).bytes.empty());
    std::string pasted;
    ASSERT_TRUE(pumpUntil([&] { return window_->get_clipboard_text(pasted); }));
    EXPECT_EQ(pasted, "clip \xE2\x82\xAC") << "a paste from this process's own selection";

    control().run("clipboard set other");
    ASSERT_TRUE(pumpUntil([&] { return window_->get_clipboard_text(pasted) && pasted == "other"; }));
    EXPECT_EQ(session_->dataDevice().clipboard().text(), "clip \xE2\x82\xAC") << "kept when taken";
}

// A peer asking for pastes in a loop and reading none: only a few writer
// threads run, the other requests are closed at once, and the writers end
// when the peer goes.
TEST_F(DataTransfer, APeerAskingForPastesInALoopGetsOnlyAFewWriters) {
    openWindow();
    ASSERT_TRUE(pumpUntil([&] { return session_->lastInputSerial() != 0; }));
    // More than a pipe holds, so that every writer waits for its reader.
    ASSERT_TRUE(window_->set_clipboard_text(std::string(256 * 1024, 'c')));
    wl_display_roundtrip(session_->globals().display);
    constexpr int requests = 40;
    control().run("clipboard hold text/plain " + std::to_string(requests));
    CompositorAnswer held = control().run("clipboard held");
    ASSERT_TRUE(pumpUntil([&] {
        held = control().run("clipboard held");
        return held.integer("ended") == requests - static_cast<int>(WriterSlots::processCapacity);
    })) << held.integer("open") << " open, " << held.integer("ended") << " ended";
    EXPECT_EQ(WriterSlots::process().inUse(), WriterSlots::processCapacity);
    control().run("clipboard release");
    EXPECT_TRUE(pumpUntil([&] { return WriterSlots::process().inUse() == 0; }));
}

TEST_F(DataTransfer, SettingTheClipboardAgainWithdrawsTheFirstSourceItself) {
    openWindow();
    ASSERT_TRUE(pumpUntil([&] { return session_->lastInputSerial() != 0; }));
    ASSERT_TRUE(window_->set_clipboard_text("first"));
    ASSERT_TRUE(window_->set_clipboard_text("second"));
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("clipboard replaced").integer("count"), 0)
        << "the first source was gone before the second selection";
    EXPECT_EQ(runServing("clipboard get text/plain").text("text"), "second");
    // A selection held by someone else is replaced, not withdrawn; a key
    // gives a serial newer than that selection.
    control().run("clipboard set other");
    const uint32_t serial = session_->lastInputSerial();
    control().run("key tap a");
    ASSERT_TRUE(pumpUntil([&] { return session_->lastInputSerial() != serial; }));
    ASSERT_TRUE(window_->set_clipboard_text("third"));
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("clipboard replaced").integer("count"), 1);
}

// A drag from the window onto itself: the drop target reads what the drag
// source serves, and the source hears how it ended.
TEST_F(DataTransfer, ADragStartedFromAHeldPressIsServedAndDroppedOnTheWindow) {
    openWindow();
    const auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    EXPECT_FALSE(window_->start_drag({{"text/plain", bytes("x")}}, 1)) << "no press held";
    movePointer(50, 100);
    control().run("pointer button left press");
    ASSERT_TRUE(pumpUntil([&] { return session_->seat().serials().press() != 0; }));
    const struct {
        const char* name;
        DragItems items;
        uint32_t actions;
    } refused[] = {
        {"ask", {{"text/plain", bytes("x")}}, 4},
        {"no action", {{"text/plain", bytes("x")}}, 0},
        {"no item", {}, 1},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(window_->start_drag(r.items, r.actions)) << r.name;
    }
    ASSERT_TRUE(window_->start_drag({{"text/plain", bytes("from myself")}, {"image/png", bytes("png")}}, 3));
    EXPECT_FALSE(window_->start_drag({{"text/plain", bytes("x")}}, 1)) << "one drag at a time";

    // The control socket is not ordered with this connection: a move that
    // comes before the compositor took the drag enters nothing.
    ASSERT_TRUE(control().waitFor("dragging"));
    movePointer(60, 100);
    ASSERT_TRUE(runUntil([&] { return sawPhase("enter"); }));
    // A release before the acceptance reached the compositor cancels.
    ASSERT_TRUE(control().waitFor("dragging accepted"));
    control().run("pointer button left release");
    ASSERT_TRUE(runUntil([&] { return sawPhase("drop") && sawPhase("finished"); }));
    const auto dropped = std::find_if(events_.begin(), events_.end(),
                                      [](const auto& e) { return e.phase == "drop"; });
    EXPECT_EQ(dropped->mimeType, "image/png") << "the element's first choice";
    EXPECT_EQ(std::string(dropped->data.begin(), dropped->data.end()), "png");
    EXPECT_TRUE(sawPhase("performed"));
    EXPECT_FALSE(window_->cancel_drag()) << "the drag has ended";
}

// The press that starts a drag is the drag's from then on: the window's own
// gesture on it is cancelled, for the pointer or for that touch point, and
// only when the drag really starts; the compositor sends no release for it,
// so the session forgets the press.
TEST_F(DataTransfer, StartingADragCancelsTheGestureOfItsPress) {
    openWindow();
    auto& samples = samples_;
    window_->on_input = [&samples](const Vorel::InputSample& s) { samples.push_back(s); };
    const std::string at = std::to_string(x_ + 50) + " " + std::to_string(y_ + 100);
    const struct {
        const char* press;
        const char* release;
        const char* source;
        const char* pointerId;
    } presses[] = {
        // After a touch drag a button press is a press again.
        {"touch down 7 ", "touch up 7", "touch", "7"},
        {"pointer button left press", "pointer button left release", "mouse", "*"},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.press);
        movePointer(50, 100);
        control().run(std::string(p.press) + (p.source == std::string("touch") ? at : ""));
        ASSERT_TRUE(pumpUntil([&] { return session_->seat().serials().press() != 0; }));
        samples.clear();
        EXPECT_FALSE(window_->start_drag({}, 1)) << "refused: no item";
        ASSERT_TRUE(window_->start_drag({{"text/plain", {'x'}}}, 1));
        const auto cancels = std::count_if(samples.begin(), samples.end(), [](const auto& s) {
            return s.kind == Vorel::InputSample::Cancel;
        });
        ASSERT_EQ(cancels, 1);
        const auto cancel = std::find_if(samples.begin(), samples.end(), [](const auto& s) {
            return s.kind == Vorel::InputSample::Cancel;
        });
        EXPECT_EQ(cancel->cancelReason, "native-drag");
        EXPECT_EQ(cancel->source, p.source);
        EXPECT_EQ(cancel->pointerId, p.pointerId);
        EXPECT_FALSE(cancel->hasPosition);
        control().run(p.release);
        ASSERT_TRUE(runUntil([&] { return sawPhase("finished") || sawPhase("cancelled"); }));
        EXPECT_EQ(session_->seat().serials().press(), 0u) << "the drag took the press";
        EXPECT_TRUE(session_->seat().touches.empty());
        events_.clear();
    }
}

TEST_F(DataTransfer, TheWindowCancelsItsOwnDrag) {
    openWindow();
    movePointer(50, 100);
    control().run("pointer button left press");
    ASSERT_TRUE(pumpUntil([&] { return session_->seat().serials().press() != 0; }));
    ASSERT_TRUE(window_->start_drag({{"text/plain", {'x'}}}, 1));
    EXPECT_TRUE(window_->cancel_drag());
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back().phase, "cancelled");
    EXPECT_EQ(events_.back().elementId, -1);
    EXPECT_FALSE(window_->cancel_drag());
    control().run("pointer button left release");
}

// A data device manager of version 2 knows no actions: every drag copies.
class DataTransferWithoutActions : public DataTransfer {
protected:
    DataTransferWithoutActions() : DataTransfer({.globalVersions = "wl_data_device_manager=2"}) {}
};

TEST_F(DataTransferWithoutActions, AnIncomingDragCopiesAndIsDroppedWithoutAFinish) {
    openWindow();
    ASSERT_EQ(wl_data_device_manager_get_version(session_->globals().data_device_manager), 2u);
    startDrag("copied");
    movePointer(50, 100);
    ASSERT_TRUE(pumpUntil([&] { return sawPhase("enter"); }));
    EXPECT_EQ(events_.back().action, 1u);
    ASSERT_TRUE(control().waitFor("drag-accepted"));
    EXPECT_EQ(control().run("drag").text("action"), "copy");
    control().run("pointer button left release");
    ASSERT_TRUE(runUntil([&] { return sawPhase("drop"); }));
    EXPECT_EQ(events_.back().action, 1u);
    EXPECT_EQ(std::string(events_.back().data.begin(), events_.back().data.end()), "copied");
    EXPECT_EQ(wl_display_get_error(session_->globals().display), 0) << "no request of version 3";
}

TEST_F(DataTransferWithoutActions, AnOutgoingDragMayOnlyCopy) {
    openWindow();
    movePointer(50, 100);
    control().run("pointer button left press");
    ASSERT_TRUE(pumpUntil([&] { return session_->seat().serials().press() != 0; }));
    EXPECT_FALSE(window_->start_drag({{"text/plain", {'m'}}}, 2)) << "move";
    EXPECT_FALSE(window_->start_drag({{"text/plain", {'m'}}}, 3)) << "copy or move";
    ASSERT_TRUE(window_->start_drag({{"text/plain", {'c'}}}, 1));
    ASSERT_TRUE(control().waitFor("dragging"));
    movePointer(60, 100);
    ASSERT_TRUE(runUntil([&] { return sawPhase("enter"); }));
    ASSERT_TRUE(control().waitFor("dragging accepted"));
    control().run("pointer button left release");
    ASSERT_TRUE(runUntil([&] { return sawPhase("drop"); }));
    EXPECT_EQ(std::string(events_.back().data.begin(), events_.back().data.end()), "c");
    EXPECT_EQ(events_.back().action, 1u);
    EXPECT_EQ(wl_display_get_error(session_->globals().display), 0) << "no request of version 3";
}

// Such a manager never tells a source how its drag ended (cancelled only
// means "replaced" there): the drag is over, "finished" however it ended,
// once the device that held it reaches the window again, and the next
// drag may start.
TEST_F(DataTransferWithoutActions, ADragIsOverOnceItsDeviceComesBack) {
    openWindow();
    const auto at = [this](double x, double y) {
        return std::to_string(x_ + x) + " " + std::to_string(y_ + y);
    };
    const struct {
        const char* name;
        std::string press, move, release, comeBack;
        bool dropped;
    } drags[] = {
        {"a pointer drag dropped on the window", "pointer button left press", "pointer move " + at(60, 100),
         "pointer button left release", "pointer move " + at(70, 100), true},
        {"a pointer drag released outside every window", "pointer button left press", "pointer move 1 1",
         "pointer button left release", "pointer move " + at(70, 100), false},
        {"a touch drag released where nothing accepts it", "touch down 7 " + at(250, 100),
         "touch move 7 " + at(260, 100), "touch up 7", "touch down 8 " + at(70, 100), false},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        events_.clear();
        movePointer(50, 100);
        control().run(d.press);
        ASSERT_TRUE(pumpUntil([&] { return session_->seat().serials().press() != 0; }));
        ASSERT_TRUE(window_->start_drag({{"text/plain", {'c'}}}, 1));
        ASSERT_TRUE(control().waitFor("dragging"));
        control().run(d.move);
        if (d.dropped) {
            ASSERT_TRUE(runUntil([&] { return sawPhase("enter"); }));
            ASSERT_TRUE(control().waitFor("dragging accepted"));
        }
        control().run(d.release);
        // The window reads its drop after the drag is over for the source,
        // which still serves it.
        control().run(d.comeBack);
        ASSERT_TRUE(runUntil([&] { return sawPhase("finished") && sawPhase("drop") == d.dropped; }))
            << testing::PrintToString(phases());
        const auto ending = std::find_if(events_.begin(), events_.end(), [](const auto& e) {
            return e.phase == "finished" || e.phase == "cancelled";
        });
        EXPECT_EQ(ending->phase, "finished") << "however it ended: nothing more is known";
        EXPECT_EQ(ending->action, 1u) << "drags without actions copy";
        EXPECT_EQ(std::count_if(ending, events_.end(), [](const auto& e) {
                      return e.phase == "finished" || e.phase == "cancelled";
                  }),
                  1);
        EXPECT_FALSE(window_->cancel_drag()) << "the drag has ended";

        // The next press starts a drag, whose source replaces the last one.
        if (d.comeBack.rfind("pointer", 0) == 0) {
            control().run("pointer button left press");
        }
        ASSERT_TRUE(pumpUntil([&] { return session_->seat().serials().press() != 0; }));
        const bool touchPress = session_->seat().serials().touchPressId() >= 0;
        EXPECT_TRUE(window_->start_drag({{"text/plain", {'n'}}}, 1));
        EXPECT_TRUE(window_->cancel_drag());
        control().run(touchPress ? "touch up 8" : "pointer button left release");
    }
    EXPECT_EQ(wl_display_get_error(session_->globals().display), 0);
}

} // namespace
} // namespace TeskTest
