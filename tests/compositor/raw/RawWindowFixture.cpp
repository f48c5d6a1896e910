/*
 * Builds the compositor that the raw tests share, with a factory that answers each request for a
 * session with a new fake one offering the same displays and devices. Windows are created through
 * the C function, and the lookup helpers then fetch the live window, output or session from the
 * compositor on every call. Time comes from clockMs_, which both the tests and presentFirstFrame
 * move.
 */
#include "RawWindowFixture.h"

#include "compositor/WindowCreation.h"
#include "effects/EffectBackends.h"

#include <stdexcept>

namespace TeskTest {

namespace {

FakeDisplay display(const char* name, bool surfaceFails = false) {
    FakeDisplay offered;
    offered.metadata.id = std::string("card0-") + name;
    offered.metadata.name = name;
    offered.metadata.width = 320;
    offered.metadata.height = 240;
    offered.metadata.refreshMilliHz = 60000;
    offered.surfaceFails = surfaceFails;
    return offered;
}

// Bounds presentFirstFrame, so a window that never presents gives false instead of an endless
// loop.
constexpr int presentAttempts = 20;

} // namespace

RawWindowFixture::RawWindowFixture() {
    headless_.exportEnvironment();
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
    // Capturing the fixture is sound because the compositor holding this function is one of its
    // members.
    compositor_.rawSessionFactory = [this](const std::string& ttyPath) {
        ++sessionsMade_;
        auto session = std::make_shared<FakeRawSession>(
            ttyPath, std::vector<FakeDisplay>{display("FAKE-1"), display("FAKE-2"),
                                              display("BROKEN", true)});
        session->inputDevices = {
            {"event0", "Fake Keyboard", "", Tesk::RawInputDevice::keyboard},
            {"event1", "Fake Touchpad", "card0-FAKE-2",
             Tesk::RawInputDevice::pointer | Tesk::RawInputDevice::touch},
        };
        return session;
    };
    // Reads the field on every call, so assigning clockMs_ moves the compositor's time at once.
    compositor_.steadyClock = [this] { return clockMs_; };
}

RawWindowFixture::~RawWindowFixture() {
    // The UI registry and the services are declared after the compositor and so destroyed before
    // it. Cleaning up here lets windows go while those still exist.
    compositor_.cleanup();
}

uint32_t RawWindowFixture::createRawWindow(const char* display) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_RAW;
    options.display = display;
    return tesk_create_window(&options);
}

std::string RawWindowFixture::rawPreparationError(const char* display) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_RAW;
    options.display = display;
    std::string error;
    // A preparation that succeeds fails the calling test, though the text is still returned.
    EXPECT_EQ(TeskInternal::prepareWindow(&options, &error), nullptr);
    return error;
}

Vorel::Window& RawWindowFixture::window(uint32_t id) {
    Vorel::Window* found = compositor_.getWindow(id);
    if (found == nullptr) {
        // A function returning a reference cannot use a fatal assertion; gtest reports the
        // exception as a failure of the test.
        throw std::runtime_error("no window " + std::to_string(id));
    }
    return *found;
}

FakeRawOutput& RawWindowFixture::output(uint32_t id) {
    // The cast gives null both for a missing output and for one of another kind. The returned
    // reference does not keep the output alive, so it must not be used after its window is
    // destroyed.
    auto* fake = dynamic_cast<FakeRawOutput*>(compositor_.getOutput(id).get());
    if (fake == nullptr) {
        throw std::runtime_error("no raw output for window " + std::to_string(id));
    }
    return *fake;
}

FakeRawSession& RawWindowFixture::session() {
    // The compositor holds the session weakly, and so does this reference: it dangles once the
    // last raw window is gone.
    auto* fake = dynamic_cast<FakeRawSession*>(compositor_.rawSession.lock().get());
    if (fake == nullptr) {
        throw std::runtime_error("no raw session");
    }
    return *fake;
}

bool RawWindowFixture::presentFirstFrame(uint32_t id) {
    Vorel::Window& target = window(id);
    target.needsPresent = true;
    for (int attempt = 0; attempt < presentAttempts && target.needsPresent; ++attempt) {
        compositor_.presentWindow(id);
        if (const auto backOff = compositor_.rawPresentBackOff(id)) {
            // Jumps straight to the retry time; with the clock standing still, every further
            // attempt would be held.
            clockMs_ = backOff->retryAtMs;
        }
    }
    return !target.needsPresent;
}

} // namespace TeskTest
