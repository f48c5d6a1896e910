/*
 * Sets up windows that go straight to a display, without a Wayland compositor, and passes focus
 * and position on to the raw session. prepareRawWindow gets the session, has it prepare an output
 * and fills a PendingWindowCreation for finishWindow. The compositor holds the session only
 * weakly, so functions that need it lock it first.
 */
#include "compositor/Compositor.h"

#include "renderer/VulkanDeviceSelection.h"

#include <utility>

namespace Tesk {

namespace {

constexpr const char* noRawBackend = "Raw display output is not available";

} // namespace

std::unique_ptr<PendingWindowCreation>
Compositor::prepareRawWindow(const std::string& display, std::optional<Point> position,
                             int msaa, std::shared_ptr<BackendState::Lease> lease,
                             std::string& error) {
    const auto session = ensureRawSession();
    if (!session) {
        error = noRawBackend;
        return nullptr;
    }
    std::shared_ptr<PlatformOutput> output = session->prepare(display, position, error);
    if (!output) {
        return nullptr;
    }
    auto creation = std::make_unique<PendingWindowCreation>();
    creation->instance = session->instance();
    creation->output = output;
    creation->lease = std::move(lease);
    // The captured shared pointer keeps the output alive for as long as the factory exists.
    creation->surfaceFactory = [output](VkInstance instance) {
        return output->createSurface(instance);
    };
    const OutputMetadata metadata = output->metadata();
    creation->surface = output->createSurface(creation->instance);
    if (creation->surface == VK_NULL_HANDLE) {
        error = "No compatible free display plane/surface for " + metadata.name;
        return nullptr;
    }
    creation->candidates = Vorel::enumerateVulkanDeviceCandidates(
        creation->instance, creation->surface, windowParticleCapacity, session->physicalDevice(*output),
        false);
    // The size comes from the output's metadata, not from the caller. The id is taken only now, so
    // a failed preparation uses none up.
    creation->window = makeWindowRecord(nextWindowId++, metadata.width, metadata.height);
    creation->window->instance = creation->instance;
    creation->width = metadata.width;
    creation->height = metadata.height;
    creation->msaa = msaa;
    creation->transparent = false;
    return creation;
}

std::vector<OutputMetadata> Compositor::discoverRaw(std::string& error) {
    if (const auto session = rawSession.lock()) {
        return session->discover(error);
    }
    if (!rawSessionFactory) {
        error = noRawBackend;
        return {};
    }
    // A listing never starts the compositor's own session.
    const auto temporary = rawSessionFactory({});
    if (!temporary) {
        error = noRawBackend;
        return {};
    }
    return temporary->discover(error);
}

bool Compositor::focusWindow(uint32_t id) {
    // Without a live session the answer is false, and none is started for it.
    const auto session = rawSession.lock();
    return session && session->focus(getOutput(id));
}

bool Compositor::positionWindow(uint32_t id, Point origin) {
    const auto session = rawSession.lock();
    return session && session->position(getOutput(id), origin);
}

std::shared_ptr<RawDisplaySession> Compositor::ensureRawSession() {
    // A living session is shared by later raw windows. Once its last holder lets go, the lock
    // fails and the next call makes a new one.
    if (auto session = rawSession.lock()) {
        return session;
    }
    std::shared_ptr<RawDisplaySession> session =
        rawSessionFactory ? rawSessionFactory(rawTtyPath) : nullptr;
    if (!session) {
        return nullptr;
    }
    // The hook is read when the displays change, so one that is set or replaced after the session
    // started is still reached.
    session->setDisplaysChanged([this] {
        if (displaysChangedHook) {
            displaysChangedHook();
        }
    });
    // Only a weak reference is stored, so the caller has to hold the returned pointer while it
    // works with the session.
    rawSession = session;
    return session;
}

} // namespace Tesk
