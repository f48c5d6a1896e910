/*
 * Brings windows up in two steps and joins Wayland clients to them. prepareWindow collects the
 * instance, surface and device candidates in a PendingWindowCreation; finishWindow starts a
 * renderer on the chosen device and hands the window to registerWindow, which enters it in the
 * maps. A Wayland client is added on its own and attached once its window is registered, because
 * attachClientToWindow looks both up by id.
 */
#include "compositor/Compositor.h"

#include "app/Debug.h"
#include "compositor/WaylandOutput.h"
#include "compositor/WaylandVulkanSurface.h"
#include "platform/wayland/WaylandClient.h"
#include "renderer/VulkanDeviceSelection.h"
#include "renderer/VulkanWindowBackend.h"

#include <iostream>
#include <utility>

namespace Tesk {

namespace {

void reportBringUpFailure(uint32_t id, const Vorel::RendererResult& result) {
    std::cerr << "VulkanRenderer window " << id << " "
              << Vorel::renderer_result_kind_name(result.kind) << " at "
              << Vorel::renderer_stage_name(result.stage) << ": " << result.message
              << " (VkResult=" << static_cast<int32_t>(result.result) << ")" << std::endl;
}

// The formats were asked for while the window was prepared: asking again
// costs the driver's window-system objects on the session's connection.
void seedSurfaceFormats(Vorel::VulkanRenderer& renderer, const PendingWindowCreation& creation,
                        VkSurfaceKHR surface, VkPhysicalDevice device) {
    // Without a chosen device the first candidate with known formats is taken; with one, only its
    // own entry will do. If none fits, nothing is seeded.
    for (const Vorel::VulkanDeviceCandidate& candidate : creation.candidates) {
        if (!candidate.surfaceFormats.empty() && (!device || candidate.physicalDevice == device)) {
            renderer.window_backend->surfaceFormats.remember(candidate.physicalDevice, surface,
                                                             candidate.surfaceFormats);
            return;
        }
    }
}

} // namespace

std::unique_ptr<Vorel::Window> Compositor::makeWindowRecord(uint32_t id, int width, int height) {
    auto window = std::make_unique<Vorel::Window>();
    window->id = id;
    window->width = width;
    window->height = height;
    return window;
}

std::unique_ptr<PendingWindowCreation>
Compositor::prepareWindow(wl_display* display, wl_surface* surface, int width, int height,
                          int msaa, bool transparent, std::shared_ptr<BackendState::Lease> lease,
                          KeptSurface kept) {
    // A caller may bring its own lease; otherwise one is reserved here, and the reason for a
    // refusal is dropped, leaving null as the only sign.
    if (!lease) {
        std::string ignored;
        lease = reserveBackend(OutputBackend::Wayland, ignored);
        if (!lease) {
            return nullptr;
        }
    }
    // The id is used up even if a later step fails, so window ids can have gaps.
    const uint32_t id = nextWindowId++;
    auto creation = std::make_unique<PendingWindowCreation>();
    creation->instance = waylandInstance.get();
    if (creation->instance == VK_NULL_HANDLE) {
        std::cerr << "Failed to create VkInstance for window " << id << std::endl;
        return nullptr;
    }
    // A kept Vulkan surface is taken over only when it belongs to this same wl_surface; in other
    // cases a new one is created on the current instance.
    creation->surface = kept.holdsBoth() && kept.surface() == surface
                            ? kept.handOverVulkan()
                            : createWaylandVulkanSurface(creation->instance, display, surface);
    if (creation->surface == VK_NULL_HANDLE) {
        std::cerr << "Failed to create VkSurfaceKHR for window " << id << std::endl;
        return nullptr;
    }
    creation->window = makeWindowRecord(id, width, height);
    creation->window->instance = creation->instance;
    creation->width = width;
    creation->height = height;
    creation->msaa = msaa;
    creation->transparent = transparent;
    creation->display = display;
    creation->wlSurface = surface;
    // Display and surface are captured as plain pointers, so they have to stay valid for as long
    // as the factory may be called.
    creation->surfaceFactory = [display, surface](VkInstance instance) {
        return createWaylandVulkanSurface(instance, display, surface);
    };
    creation->lease = std::move(lease);
    creation->candidates =
        Vorel::enumerateVulkanDeviceCandidates(creation->instance, creation->surface,
                                               windowParticleCapacity, VK_NULL_HANDLE, false,
                                               &displaySurfaceFormats);
    return creation;
}

// Returns 0 when the compositor is closing, the creation was used before, or the renderer fails
// for good. Otherwise the window is in the maps under the returned id.
uint32_t Compositor::finishWindow(std::unique_ptr<PendingWindowCreation>& creation,
                                  VkPhysicalDevice device, const char* sourceLabel) {
    if (closeRequested || !creation || !creation->window || creation->instance == VK_NULL_HANDLE ||
        creation->surface == VK_NULL_HANDLE) {
        return 0;
    }
    std::unique_ptr<Vorel::Window> window = std::move(creation->window);
    window->renderer = std::make_unique<Vorel::VulkanRenderer>();
    Vorel::VulkanRenderer& renderer = *window->renderer;
    renderer.assets = &assets;
    renderer.raw_output = creation->output && creation->output->backend() == OutputBackend::Raw;
    renderer.force_swapchain_recreation = true;
    renderer.transparent_surface = creation->transparent;
    // The surface leaves the creation here, so that it is not held in two places once the renderer
    // has it.
    const VkSurfaceKHR surface = std::exchange(creation->surface, VK_NULL_HANDLE);
    // Comes before initialize, so that the formats are already remembered when the renderer starts
    // on the surface.
    seedSurfaceFormats(renderer, *creation, surface, device);
    const Vorel::RendererResult result =
        renderer.initialize(creation->instance, surface, creation->surfaceFactory, creation->width,
                            creation->height, creation->msaa, device, sourceLabel);
    window->lastResultValid = true;
    window->lastResultKind = static_cast<int32_t>(result.kind);
    window->lastResultStage = static_cast<int32_t>(result.stage);
    if (!result.ok()) {
        reportBringUpFailure(window->id, result);
    }
    // Only a fatal result costs the window. After a lesser failure it is still registered, and a
    // later present can try again.
    if (result.kind == Vorel::RendererResultKind::FatalFailure) {
        window->renderingEnabled = false;
        // The renderer is handed to busyRenderers and not destroyed on the spot, as GPU work may
        // still be running.
        busyRenderers.retire(std::move(window->renderer));
        window->instance = VK_NULL_HANDLE;
        return 0;
    }
    // A transparent window clears to alpha 0, so what lies behind it shows through where nothing
    // is drawn.
    renderer.set_clear_color(0.0f, 0.0f, 0.0f, creation->transparent ? 0.0f : 1.0f);
    return registerWindow(creation, std::move(window));
}

uint32_t Compositor::registerWindow(std::unique_ptr<PendingWindowCreation>& creation,
                                    std::unique_ptr<Vorel::Window> window) {
    // Read before the record is moved into the map, after which the local pointer is empty.
    const uint32_t id = window->id;
    const int width = window->width;
    const int height = window->height;
    windows[id] = std::move(window);
    // A raw creation brings its output along; a Wayland window gets one later, in
    // attachClientToWindow.
    if (creation->output) {
        outputs[id] = creation->output;
    }
    leases[id] = creation->lease;
    // Marks the creation as used: finishWindow refuses one whose instance is null.
    creation->instance = VK_NULL_HANDLE;
    Vorel::Debug::stream(Vorel::Debug::Channel::Compositor)
        << "[compositor] Created window " << id << " with dimensions " << width << "x" << height
        << '\n';
    return id;
}

uint32_t Compositor::addWaylandClient(std::unique_ptr<WaylandClient> client) {
    const uint32_t id = nextClientId++;
    clients[id] = std::move(client);
    Vorel::Debug::stream(Vorel::Debug::Channel::Compositor)
        << "[compositor] Added Wayland client with ID: " << id << '\n';
    return id;
}

void Compositor::attachClientToWindow(uint32_t windowId, uint32_t clientId) {
    const auto found = clients.find(clientId);
    Vorel::Window* window = getWindow(windowId);
    // An unknown window, an unknown client or an empty client entry leaves the maps as they were.
    if (found == clients.end() || window == nullptr || !found->second) {
        return;
    }
    const std::shared_ptr<WaylandClient>& client = found->second;
    windowClients[windowId] = clientId;
    outputs[windowId] = std::make_shared<WaylandOutput>(client);
    // The window is looked up again by id at each call, since it may be gone by the time the frame
    // callback arrives.
    client->on_frame_done = [this, windowId] {
        if (Vorel::Window* framed = getWindow(windowId)) {
            framed->framePending = false;
        }
    };
    // Asks for the first frame callback. framePending then stands for the outstanding request
    // until on_frame_done clears it.
    client->request_frame();
    window->framePending = true;
    window->redrawWanted = true;
}

} // namespace Tesk
