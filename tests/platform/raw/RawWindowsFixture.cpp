/*
 * Runs a compositor with raw windows on a described card and reads back what each connector would
 * show. A test opens windows through the public creation call, paints them, and waits for a
 * scanout picture, while input, presentation and waiting all go through one pump loop with a
 * deadline. Compositor, UI registry and card description are shared by the helpers, so a window
 * must be open before it is painted or scanned out. Teardown also fails a test that left
 * validation messages or calls on closed descriptors.
 */
#include "RawWindowsFixture.h"

#include "app/Debug.h"
#include "compositor/WindowCreation.h"
#include "effects/EffectBackends.h"
#include "scene/Box.h"
#include "tests/support/raw/PrivateDevices.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace TeskTest {

namespace {

// Bounds a wait that will never succeed; a condition that is met ends it at once.
constexpr auto patience = std::chrono::seconds(30);
// Frames are due by the mode's period, which no event announces.
constexpr double recheckSeconds = 0.005;

glm::vec4 colour(std::uint32_t rgb) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f,
            1.0f};
}

} // namespace

// The modes differ in width, 64 and 32, so a picture or position from the wrong connector shows.
const char* const RawWindowsFixture::twoConnectorCard = R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 64x48@60 preferred
  vulkan-mode 64x48@60000
connector id=42 type=11 index=2 state=connected size=300x340
  drm-mode 32x48@60 preferred
  vulkan-mode 32x48@59940
)";

RawWindowsFixture::RawWindowsFixture()
    : RawSessionFixture(GetParam())
    , cards_(layer_.cards()) {
    writeDeviceFile("dri/card0", twoConnectorCard);
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
    // Sessions made here are Tesk::RawSession objects, which the cast in connectorId relies on.
    compositor_.rawSessionFactory = [](const std::string& ttyPath) {
        return std::make_shared<Tesk::RawSession>(ttyPath);
    };
}

RawWindowsFixture::~RawWindowsFixture() {
    // Covers a test whose TearDown did not run, as after a fatal failure during construction;
    // otherwise this is a second cleanup.
    compositor_.cleanup();
}

void RawWindowsFixture::TearDown() {
    // Runs before the checks so that messages raised while windows are destroyed are counted too.
    compositor_.cleanup();
    EXPECT_EQ(validation_.text(), "");
    EXPECT_EQ(VulkanLayerEnvironment::closedDescriptorCalls(), 0u);
}

uint32_t RawWindowsFixture::openRawWindow(const std::string& connector,
                                          std::optional<std::array<int, 2>> position) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_RAW;
    // Borrows the caller's string, which outlives the creation call below.
    options.display = connector.c_str();
    if (position) {
        options.hasPosition = true;
        options.positionX = (*position)[0];
        options.positionY = (*position)[1];
    }
    return tesk_create_window(&options);
}

std::string RawWindowsFixture::preparationError(const std::string& connector) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_RAW;
    options.display = connector.c_str();
    std::string error;
    EXPECT_EQ(TeskInternal::prepareWindow(&options, &error), nullptr);
    return error;
}

// Call while a raw session is alive, since the compositor's weak pointer is locked and
// dereferenced. An unknown name throws.
std::string RawWindowsFixture::connectorId(const char* name) const {
    for (const Tesk::Connector& connector :
         Tesk::RawSessionAccess::state(*std::dynamic_pointer_cast<Tesk::RawSession>(
                                           compositor_.rawSession.lock()))
             .connectors) {
        if (connector.metadata.name == name) {
            return connector.metadata.id;
        }
    }
    throw std::runtime_error(std::string("no connector ").append(name));
}

Vorel::Window& RawWindowsFixture::window(uint32_t id) {
    Vorel::Window* found = compositor_.getWindow(id);
    if (found == nullptr) {
        throw std::runtime_error("no window " + std::to_string(id));
    }
    return *found;
}

void RawWindowsFixture::paint(uint32_t id, std::uint32_t clearRgb, std::array<float, 4> box,
                              std::uint32_t boxRgb) {
    Vorel::Window& target = window(id);
    const glm::vec4 clear = colour(clearRgb);
    target.renderer->set_clear_color(clear.r, clear.g, clear.b, 1.0f);
    // A box with no width or height, such as 0,0,0,0, means the clear colour alone; no UI is
    // created for it.
    if (box[2] <= box[0] || box[3] <= box[1]) {
        return;
    }
    auto ui = uiRegistry_.ensure(id, target.width, target.height);
    // A root filling the canvas, drawing nothing, places the box.
    const int32_t root = ui->createElement();
    ui->attach(root);
    const int32_t element = ui->createElement();
    ui->attach(root, static_cast<uint64_t>(element));
    Vorel::UiElement& child = *ui->findElement(element);
    child.item.hasAabb = true;
    child.item.aabb = AABB(Point(box[0], box[1]), Point(box[2], box[3]));
    // The shape starts at 0,0 because the element's own bounds already place it on the canvas.
    child.renderable = std::make_shared<Vorel::Box>(AABB(Point(0, 0), child.item.aabb.size), 0.0f,
                                                    1, colour(boxRgb));
}

std::optional<ScanoutPicture> RawWindowsFixture::nextScanout(uint32_t id, std::uint32_t connector,
                                                             const std::string& card) {
    const std::filesystem::path picture = cards_.picture(card, connector);
    // With the old picture gone, the file's existence proves that a new frame was shown.
    std::filesystem::remove(picture);
    Vorel::Window& target = window(id);
    if (auto ui = uiRegistry_.get(id)) {
        ui->prepareAndComputeCombinedHash(0.0);
        ui->drawPrepared(*target.renderer);
    }
    target.needsPresent = true;
    const bool shown = pumpUntil([&] {
        // Presenting is tried on every round, as a frame may not be due yet when the first one
        // runs.
        compositor_.presentWindow(id);
        return std::filesystem::exists(picture);
    });
    return shown ? ScanoutPicture::read(picture) : std::nullopt;
}

// Input is handled before the condition is tested, so events already queued count in the first
// round. The condition runs once a round and may itself do work, as nextScanout's does.
bool RawWindowsFixture::pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        compositor_.processInputEvents();
        if (done()) {
            return true;
        }
        compositor_.waitForEvents(wake_, recheckSeconds);
    }
    return false;
}

// Pair with tracedLines: GoogleTest allows one capture of standard output at a time, and tracing
// stays on until then.
void RawWindowsFixture::traceCompositor() {
    std::string error;
    Vorel::Debug::configure_verbose("comp", error);
    ::testing::internal::CaptureStdout();
}

std::vector<std::string> RawWindowsFixture::tracedLines() {
    std::istringstream text(::testing::internal::GetCapturedStdout());
    std::string error;
    Vorel::Debug::configure_verbose("none", error);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace TeskTest
