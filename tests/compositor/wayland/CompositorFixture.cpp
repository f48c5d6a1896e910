/*
 * Drives a real compositor object against a private headless one and gives tests bounded waits in
 * place of fixed sleeps. Most helpers rest on pumpUntil, which alternates between handling events
 * and testing a condition, because both sides progress only while events are pumped. A test
 * creates a window first, then presents or settles, then asks the test compositor what it sees.
 * The request builders at the end fill in one role each.
 */
#include "CompositorFixture.h"

#include "effects/EffectBackends.h"
#include "platform/wayland/WaylandSession.h"

#include <wayland-client.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace TeskTest {

namespace {

// The limit applies to each pumpUntil call, so presentColour, which makes two, can take about a
// minute before it fails.
constexpr auto patience = std::chrono::seconds(30);
// How long one wait for events may last before the condition is checked
// again: some conditions change without an event to this client.
constexpr double recheckSeconds = 0.02;

} // namespace

// The session connects with the first window, after the environment names
// the test compositor.
CompositorFixture::CompositorFixture(const CompositorOptions& options)
    : headless_(options)
    , wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    headless_.exportEnvironment();
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
}

CompositorFixture::~CompositorFixture() {
    // Has to run here, before any member is destroyed: the services, the UI registry and the test
    // compositor's connection are all still there while the windows go down.
    compositor_.cleanup();
    close(wakeFd_);
}

Vorel::Window& CompositorFixture::window(uint32_t id) {
    Vorel::Window* found = compositor_.getWindow(id);
    // Throwing ends the test at once with the id in the message, and lets callers use the result
    // as a reference without a null check.
    if (found == nullptr) {
        throw std::runtime_error("no window " + std::to_string(id));
    }
    return *found;
}

bool CompositorFixture::pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        // Events are handled before the condition is tested, so one that has already arrived
        // counts without a wait.
        compositor_.processInputEvents();
        if (done()) {
            return true;
        }
        compositor_.waitForEvents(wakeFd_, recheckSeconds);
    }
    return false;
}

void CompositorFixture::settle() {
    // The roundtrip returns once the server has answered everything sent before it, so earlier
    // events have been received by then. It needs the session, and so a window created beforehand.
    wl_display_roundtrip(compositor_.waylandSession()->globals().display);
    compositor_.processInputEvents();
}

bool CompositorFixture::presentColour(uint32_t id, float red, float green, float blue) {
    if (!pumpUntil([&] { return compositor_.isWindowConfigured(id); })) {
        return false;
    }
    Vorel::Window& target = window(id);
    target.renderer->set_clear_color(red, green, blue, 1.0f);
    target.needsPresent = true;
    // Presenting is repeated until needsPresent clears, since an attempt may leave the flag set
    // without a frame going out.
    return pumpUntil([&] {
        compositor_.presentWindow(id);
        return !target.needsPresent;
    });
}

bool CompositorFixture::compositorShows(const std::string& condition) {
    compositor_.processInputEvents();
    return control().waitFor(condition);
}

bool CompositorFixture::showsColour(int x, int y, uint32_t rgb, const std::string& output) {
    uint32_t seen = 0;
    const bool shown = pumpUntil([&] {
        // The last pixel read is kept outside the lambda for the failure message. The match is
        // exact, with no tolerance for rounding.
        seen = control().pixel(x, y, output);
        return seen == rgb;
    });
    EXPECT_TRUE(shown) << std::hex << "pixel " << std::dec << x << "," << y << " is " << std::hex
                       << seen << ", not " << rgb;
    return shown;
}

TeskWindowCreateOptions barRequest(int edge, int thickness, const char* nameSpace) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_BAR;
    options.layerNamespace = nameSpace;
    options.acceptPointerEvents = true;
    options.roleOptions.bar.edge = edge;
    options.roleOptions.bar.thickness = thickness;
    return options;
}

TeskWindowCreateOptions overlayRequest(int width, int height, const char* nameSpace) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_OVERLAY;
    options.layerNamespace = nameSpace;
    options.roleOptions.overlay.width = width;
    options.roleOptions.overlay.height = height;
    // The anchor stays null, which means top-left, so the overlay's margins are 10 and 20 from
    // that corner.
    options.roleOptions.overlay.hasOffset = true;
    options.roleOptions.overlay.offsetX = 10;
    options.roleOptions.overlay.offsetY = 20;
    return options;
}

TeskWindowCreateOptions backgroundRequest(const char* nameSpace) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_BACKGROUND;
    options.layerNamespace = nameSpace;
    return options;
}

TeskWindowCreateOptions toplevelRequest(int width, int height, const char* appId) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_WINDOW;
    options.title = "Tesk test";
    options.acceptPointerEvents = true;
    options.roleOptions.window.hasSize = true;
    options.roleOptions.window.width = width;
    options.roleOptions.window.height = height;
    options.roleOptions.window.appId = appId;
    return options;
}

TeskWindowCreateOptions lockRequest() {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_LOCK;
    return options;
}

} // namespace TeskTest
