// The session against the test compositor: globals, outputs, the wait and
// the pump, and a lost connection.
#include "LibwaylandLog.h"
#include "WaylandFixture.h"
#include "WaylandLog.h"

#include "platform/wayland/OutputEvents.h"

#include "platform/wayland/LayerShellProtocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <sys/eventfd.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <cerrno>
#include <stdexcept>

namespace TeskTest {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each protocol object of libwayland is a wl_proxy underneath, so a void pointer is enough here
// and one table can hold proxies of different interfaces.
uint32_t versionOf(void* proxy) {
    return wl_proxy_get_version(static_cast<wl_proxy*>(proxy));
}

// Adds to the fixture's compositor and session a descriptor that stands in for the main loop's
// wake, as each wait needs one to watch beside the connection.
class Session : public WaylandFixture {
protected:
    ~Session() override { close(wake_); }
    // Waits like the main loop until Wayland events arrive, then pumps them.
    void waitForEventsAndPump() {
        // A false return means that no Wayland events came within the 10 seconds, so the wait is
        // repeated. A wake left undrained would end each wait at once and use up the rounds.
        for (int i = 0; i < 1000 && !session_->waitForEvents(wake_, 10.0); ++i) {
        }
        session_->pump();
    }

    // The count starts at 0, so the descriptor is not readable until a test writes to it. Being
    // non-blocking, a read without a prior write fails instead of hanging the test.
    int wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

TEST_F(Session, ConnectBindsEachGlobalAtItsVersionAndLogsIt) {
    // Made before connecting, so that the lines written while the globals are bound are in its
    // text.
    WaylandLog log;
    ASSERT_TRUE(session_->connect());
    wl_display* display = session_->globals().display;
    // Connecting again while connected succeeds and keeps the same display, so callers need not
    // check first.
    EXPECT_TRUE(session_->connect());
    EXPECT_EQ(session_->globals().display, display);

    const WaylandGlobals& globals = session_->globals();
    const struct {
        const char* interface;
        void* proxy;
        uint32_t version;
    } bound[] = {
        {"wl_compositor", globals.compositor, 4},
        {"wl_shm", globals.shm, 1},
        {"xdg_wm_base", globals.wm_base, 2}, // all the compositor offers
        {"zwlr_layer_shell_v1", globals.layer_shell, 4},
        {"zwlr_screencopy_manager_v1", globals.screencopy_manager, 3},
        {"wp_fractional_scale_manager_v1", globals.fractional_scale_manager, 1},
        {"wp_viewporter", globals.viewporter, 1},
        {"zxdg_output_manager_v1", globals.xdg_output_manager, 3},
        {"wl_data_device_manager", globals.data_device_manager, 3},
    };
    const std::string text = log.text();
    for (const auto& b : bound) {
        // Asserted rather than expected, since the version of a null proxy cannot be read on the
        // next line.
        ASSERT_NE(b.proxy, nullptr) << b.interface;
        EXPECT_EQ(versionOf(b.proxy), b.version) << b.interface;
        // The text is matched only up to the word "version": the number announced by the
        // compositor may be higher than the one bound.
        EXPECT_TRUE(contains(text, std::string("[wayland] Registry global: ") + b.interface + " version "))
            << b.interface;
    }
    // The seat's version is not fixed by the test. The log only has to name the one its proxy
    // really has.
    ASSERT_NE(globals.seat, nullptr);
    EXPECT_TRUE(contains(text, "[wayland] Binding wl_seat...\n[wayland] wl_seat version=" +
                                   std::to_string(versionOf(globals.seat)) + "\n"));
    EXPECT_TRUE(contains(text, "[wayland] Binding wl_compositor...\n"));
    EXPECT_TRUE(contains(text, "[wayland] Binding wl_output...\n"));
    EXPECT_NE(session_->sessionLock().manager(), nullptr);
    EXPECT_EQ(session_->sessionLock().state(), "unlocked");
}

TEST_F(Session, OutputsTakeTheirXdgNamesAndAreListedInAnnouncementOrder) {
    // Added before the session connects, so the second output is among the globals announced at
    // the start.
    control().run("output add 800x600 position 1280 0");
    ASSERT_TRUE(session_->connect());
    ASSERT_TRUE(pumpUntil([&] {
        const auto& outputs = session_->outputs();
        // Size, name and mode come in separate events, so all are awaited. The size is tested
        // first because it guards the index.
        return outputs.size() == 2 && outputs[1].name == "HEADLESS-2" && outputs[1].has_mode;
    }));
    const WaylandOutputInfo& first = session_->outputs()[0];
    const WaylandOutputInfo& second = session_->outputs()[1];
    EXPECT_EQ(first.name, "HEADLESS-1");
    EXPECT_EQ(first.width, 1280);
    EXPECT_EQ(first.height, 720);
    EXPECT_EQ(first.refresh_mhz, 60000);
    EXPECT_NE(first.mode_flags & WL_OUTPUT_MODE_CURRENT, 0u);
    // The logical position comes from the command that added the output, right of the first one's
    // 1280 pixels.
    EXPECT_EQ(second.logical_x, 1280);
    EXPECT_EQ(second.logical_width, 800);
    EXPECT_TRUE(second.has_geometry);

    auto client = makeClient();
    EXPECT_EQ(client->get_available_displays_objects()[1].at("display"), "HEADLESS-2");
    EXPECT_TRUE(client->select_display("HEADLESS-2"));
    EXPECT_EQ(client->output(), second.output);
    // A display can be chosen by its name or by its index in the list, written as text. Both must
    // lead to the session's own wl_output.
    EXPECT_TRUE(client->select_display("0"));
    EXPECT_EQ(client->output(), first.output);
}

TEST_F(Session, WithoutXdgOutputAnOutputKeepsItsRegistryName) {
    // Reset first because the assignment alone would start the new compositor before the old one
    // ended. The environment must name the new one before the session connects.
    compositor_.reset();
    compositor_ = std::make_unique<HeadlessCompositor>(CompositorOptions{.without = "zxdg_output_manager_v1"});
    compositor_->exportEnvironment();
    ASSERT_TRUE(session_->connect());
    session_->pump();
    // Lets the compositor answer the requests made so far, so the name checked below is not merely
    // one that was about to be replaced.
    wl_display_roundtrip(session_->globals().display);
    ASSERT_EQ(session_->outputs().size(), 1u);
    const WaylandOutputInfo& output = session_->outputs()[0];
    // The fallback name is built from the registry's number: global 7 would be "output_7".
    EXPECT_EQ(output.name, "output_" + std::to_string(output.global_name));
    EXPECT_EQ(output.xdg_output, nullptr);
    auto client = makeClient();
    EXPECT_TRUE(client->select_display(output.name));
    EXPECT_TRUE(client->select_display("0"));
}

TEST_F(Session, OnlyTheCurrentModeSetsTheOutputSizeButEveryModeIsLogged) {
    ASSERT_TRUE(session_->connect());
    ASSERT_TRUE(pumpUntil([&] { return session_->outputs().at(0).has_mode; }));
    auto bar = makeLayer("top", 0, 30);
    wl_output* output = session_->outputs()[0].output;
    // Made after the connection and the bar, so it holds only the two modes sent by hand and can
    // be compared as a whole.
    WaylandLog log;
    // The listener is called directly with the session as its user data, so the event takes effect
    // before the call returns and needs no compositor. Flags of 0 mean a mode that is not current.
    OutputEvents::outputListener.mode(session_.get(), output, 0, 640, 480, 30000);
    EXPECT_EQ(session_->outputs()[0].width, 1280);
    EXPECT_EQ(session_->outputs()[0].refresh_mhz, 60000);
    // Still 0 although the session knows 1280: the bar did not take the size when it was made, and
    // only an event for the current mode gives it one.
    EXPECT_EQ(bar->output_width(), 0);
    OutputEvents::outputListener.mode(session_.get(), output, WL_OUTPUT_MODE_CURRENT, 1024, 768, 50000);
    EXPECT_EQ(session_->outputs()[0].width, 1024);
    EXPECT_EQ(session_->outputs()[0].refresh_mhz, 50000);
    EXPECT_EQ(bar->output_width(), 1024);
    EXPECT_EQ(bar->output_height(), 768);
    EXPECT_EQ(log.text(), "[wayland] Output mode: 640x480 @ 30000Hz (flags: 0)\n"
                          "[wayland] Output mode: 1024x768 @ 50000Hz (flags: 1)\n");
}

TEST_F(Session, GeometryAndXdgDescriptionsReplaceEachOtherAndScaleShowsAboveOne) {
    ASSERT_TRUE(session_->connect());
    ASSERT_TRUE(pumpUntil([&] { return session_->outputs().at(0).name == "HEADLESS-1"; }));
    wl_output* output = session_->outputs()[0].output;
    zxdg_output_v1* xdgOutput = session_->outputs()[0].xdg_output;
    // Reads the list anew at each call, as every event below changes the entry.
    const auto description = [&] { return session_->outputs()[0].description; };
    // Make and model are joined by a space into the description. Whichever event comes last wins,
    // be it this one or the xdg-output description.
    OutputEvents::outputListener.geometry(session_.get(), output, 0, 0, 600, 340, 0, "Acme", "X1", 0);
    EXPECT_EQ(description(), "Acme X1");
    OutputEvents::xdgOutputListener.description(session_.get(), xdgOutput, "Studio display");
    EXPECT_EQ(description(), "Studio display");
    // Null strings count as empty, which leaves just the space between make and model.
    OutputEvents::outputListener.geometry(session_.get(), output, 0, 0, 600, 340, 0, nullptr, nullptr, 0);
    EXPECT_EQ(description(), " ");
    EXPECT_EQ(session_->outputs()[0].make, "");

    auto client = makeClient();
    // At scale 1 the key is missing altogether, so readers of the map must not take it for
    // granted.
    EXPECT_EQ(client->get_available_displays_objects()[0].count("scale_factor"), 0u);
    OutputEvents::outputListener.scale(session_.get(), output, 2);
    EXPECT_EQ(client->get_available_displays_objects()[0].at("scale_factor"), "2");
    // Events of objects the session does not know change nothing.
    OutputEvents::outputListener.scale(session_.get(), nullptr, 5);
    OutputEvents::outputListener.scale(nullptr, output, 5);
    EXPECT_EQ(session_->outputs()[0].scale, 2);
}

TEST_F(Session, ARemovedOutputMovesItsLayerClientsToTheFirstAndLeavesLockClientsWithout) {
    control().run("output add 800x600 position 1280 0");
    ASSERT_TRUE(session_->connect());
    // The name is awaited too, because both clients below pick their output by it.
    ASSERT_TRUE(pumpUntil([&] { return session_->outputs().size() == 2 && session_->outputs()[1].name == "HEADLESS-2"; }));
    auto bar = makeClient();
    ASSERT_TRUE(bar->initialize_with_location("top", 0, 0, 0, 30, "top-left", "none", true, "HEADLESS-2"));
    auto lock = makeClient();
    ASSERT_TRUE(lock->initialize_lock_surface("HEADLESS-2")) << lock->last_error();
    // Taken before the removal, to show that the bar moves to this very output and not to a new
    // object for it.
    wl_output* first = session_->outputs()[0].output;

    control().run("output remove HEADLESS-2");
    // Goes through the real wait once, then keeps pumping, since the removal need not arrive in
    // the first batch of events.
    waitForEventsAndPump();
    ASSERT_TRUE(pumpUntil([&] { return session_->outputs().size() == 1; }));
    EXPECT_EQ(bar->output(), first);
    EXPECT_EQ(lock->output(), nullptr);
    EXPECT_EQ(bar->outputs().size(), 1u);
    // The output is free for a lock surface again, on the one left.
    auto relock = makeClient();
    EXPECT_TRUE(relock->initialize_lock_surface("HEADLESS-1")) << relock->last_error();
}

// A window may go while an event naming its surface waits in the queue,
// read there by the dispatch of another queue (as the Vulkan driver's present
// does). libwayland frees no proxy destroyed under such an event: the pump
// frees the surface once it has dispatched the event.
TEST_F(Session, ASurfaceNamedByAQueuedEventIsFreedByThePumpAfterItsWindowWent) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only AddressSanitizer tells whether the proxy was freed";
#else
    auto bar = makeLayer("top", 0, 40);
    present(*bar);
    // The pointer can only enter a surface the compositor has mapped, so moving it earlier could
    // produce no enter event. The point 100, 20 lies within the bar's 40 rows.
    ASSERT_TRUE(control().waitFor("mapped role=layer"));
    // Only the address is kept. It is never dereferenced once the bar is gone.
    const wl_surface* surface = bar->surface();
    control().run("pointer move 100 20");
    // The pointer's enter, naming the surface, is read but not dispatched.
    wl_display* display = session_->globals().display;
    wl_event_queue* own = wl_display_create_queue(display);
    // A round trip on a separate queue reads the socket for all queues but dispatches only its
    // own, so the enter event stays in the queue that the pump serves.
    ASSERT_GE(wl_display_roundtrip_queue(display, own), 0);
    wl_event_queue_destroy(own);
    bar.reset();
    session_->pump();
    // AddressSanitizer poisons heap memory when it is freed, so a poisoned address shows that the
    // proxy is gone.
    EXPECT_TRUE(__asan_address_is_poisoned(surface)) << "the surface's proxy is still allocated";
#endif
}

TEST_F(Session, TheWaitReturnsForWaylandEventsAndForTheWakeAlike) {
    ASSERT_TRUE(session_->connect());
    // The seat tells its capabilities after the first round trip, and the
    // devices made for them describe themselves after the next.
    for (int trip = 0; trip < 2; ++trip) {
        ASSERT_GE(wl_display_roundtrip(session_->globals().display), 0);
    }
    EXPECT_FALSE(session_->waitForEvents(wake_, 0.0));
    // An eventfd takes writes of eight bytes, which are added to its count.
    const uint64_t one = 1;
    ASSERT_EQ(write(wake_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    // Without a limit only the wake can end this wait, and the result is false because no Wayland
    // events came.
    EXPECT_FALSE(session_->waitForEvents(wake_, std::nullopt));

    // The wait leaves the wake readable. Undrained, it could end the next unlimited wait before
    // the output's events arrive.
    uint64_t drained = 0;
    ASSERT_EQ(read(wake_, &drained, sizeof drained), static_cast<ssize_t>(sizeof drained));
    control().run("output add 640x480");
    // Events are read by the wait and dispatched by the pump.
    EXPECT_TRUE(session_->waitForEvents(wake_, std::nullopt));
    session_->pump();
    ASSERT_TRUE(pumpUntil([&] { return session_->outputs().size() == 2; }));
}

// Raised once: the engine loop reports each failed wait while it winds
// down, so later waits only watch the wake descriptor.
TEST_F(Session, ALostConnectionRaisesFromTheWaitOnce) {
    ASSERT_TRUE(session_->connect());
    auto bar = makeLayer("top", 0, 30);
    // Ending the compositor closes its side of the socket, which wakes the unlimited wait below.
    compositor_.reset();
    try {
        // Events sent before the end may still be read first, so the loss need not show in the
        // first round.
        for (int i = 0; i < 100; ++i) {
            session_->waitForEvents(wake_, std::nullopt);
            session_->pump();
        }
        FAIL() << "the wait did not notice the lost connection";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(contains(error.what(), "Wayland connection lost")) << error.what();
    }
    // With the loss already raised, the wait reports no events and the pump must cope with the
    // dead connection.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NO_THROW(EXPECT_FALSE(session_->waitForEvents(wake_, 0.0)));
        session_->pump();
    }
}

// The compositor's reason reaches the display (and libwayland's log) by
// the time the loss is reported, whichever way the wait met it.
TEST_F(Session, AProtocolErrorRaisesFromTheWaitWithTheCompositorsReason) {
    ASSERT_TRUE(session_->connect());
    auto bar = makeLayer("top", 0, 30);
    const LibwaylandLog log;
    // A second role for a surface that has one is a protocol error.
    zwlr_layer_surface_v1* second = zwlr_layer_shell_v1_get_layer_surface(
        session_->globals().layer_shell, bar->surface(), nullptr, ZWLR_LAYER_SHELL_V1_LAYER_TOP, "again");
    try {
        for (int i = 0; i < 100; ++i) {
            session_->waitForEvents(wake_, std::nullopt);
        }
        FAIL() << "the wait did not notice the protocol error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(contains(error.what(), "Wayland connection lost")) << error.what();
    }
    // EPROTO marks an error posted by the compositor, as opposed to a connection that simply
    // broke.
    EXPECT_EQ(wl_display_get_error(session_->globals().display), EPROTO);
    // The error names the object the request was made on, which is the shell and not the surface.
    // Its id follows the sign and is left out.
    EXPECT_TRUE(contains(log.text(), "zwlr_layer_shell_v1@")) << log.text();
    // The session does not know this proxy, so the test has to destroy it.
    zwlr_layer_surface_v1_destroy(second);
    session_->pump();
}

TEST_F(Session, CleanupTearsDownAndAConnectStartsOver) {
    ASSERT_TRUE(session_->connect());
    auto bar = makeLayer("top", 0, 30);
    // Kept because the client outlives the cleanup, while the registry must no longer find it by
    // this id.
    const uint64_t id = bar->client_id();
    session_->cleanup();
    EXPECT_EQ(session_->globals().display, nullptr);
    EXPECT_TRUE(session_->outputs().empty());
    EXPECT_EQ(session_->registry().client(id), nullptr);
    EXPECT_EQ(bar->surface(), nullptr);
    ASSERT_TRUE(session_->connect());
    // A new client is used: the old one is still alive but has lost its surface.
    auto again = makeLayer("bottom", 0, 20);
    EXPECT_TRUE(again->configured());
}

} // namespace
} // namespace TeskTest
