/*
 * Turns an output's display into a Vulkan surface it can present through. Impl::surface first
 * makes sure the display is driven, then walks the GPU's display planes and takes the first that
 * no other live output holds, that can show this display and that supports opaque alpha. The
 * chosen plane is recorded in the output, which is how later calls for other outputs know to skip
 * it. When no plane works, the acquisition is given back.
 */
#include "platform/raw/RawSessionImpl.h"

#include "app/SteadyClock.h"
#include "platform/raw/RawOutput.h"

#include <algorithm>

namespace Tesk {

namespace {

// Asks for the count first, then for the data. VK_INCOMPLETE is a positive code, so the test for a
// negative result accepts a list cut short, and the last resize drops entries the driver did not
// fill. An error and a GPU without planes both give an empty list.
std::vector<VkDisplayPlanePropertiesKHR> displayPlanes(VkPhysicalDevice gpu) {
    uint32_t count = 0;
    if (vkGetPhysicalDeviceDisplayPlanePropertiesKHR(gpu, &count, nullptr) != VK_SUCCESS) {
        return {};
    }
    std::vector<VkDisplayPlanePropertiesKHR> planes(count);
    if (count > 0 && vkGetPhysicalDeviceDisplayPlanePropertiesKHR(gpu, &count, planes.data()) < 0) {
        return {};
    }
    planes.resize(count);
    return planes;
}

bool planeShows(VkPhysicalDevice gpu, uint32_t plane, VkDisplayKHR display) {
    uint32_t count = 0;
    if (vkGetDisplayPlaneSupportedDisplaysKHR(gpu, plane, &count, nullptr) != VK_SUCCESS) {
        return false;
    }
    std::vector<VkDisplayKHR> displays(count);
    if (count > 0 && vkGetDisplayPlaneSupportedDisplaysKHR(gpu, plane, &count, displays.data()) < 0) {
        return false;
    }
    displays.resize(count);
    return std::find(displays.begin(), displays.end(), display) != displays.end();
}

bool planeOpaque(VkPhysicalDevice gpu, VkDisplayModeKHR mode, uint32_t plane) {
    VkDisplayPlaneCapabilitiesKHR capabilities{};
    return vkGetDisplayPlaneCapabilitiesKHR(gpu, mode, plane, &capabilities) == VK_SUCCESS &&
           (capabilities.supportedAlpha & VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR) != 0;
}

} // namespace

VkSurfaceKHR RawSession::Impl::surface(Output& output, VkInstance target) {
    if (target != instance || !output.available_ || !output.active_ || !vtActive) {
        return VK_NULL_HANDLE;
    }
    if (!acquireDisplay(output)) {
        return VK_NULL_HANDLE;
    }
    // With a refusal reason present, the first call sets sharedSurfaceUnshown_ and still tries to
    // make a surface; a call that finds the flag already set gives up.
    if (const std::string* refusal = card(output.cardPath_)->sharedBecause(output.display_)) {
        // Asked again before a frame showed: what the card's acquisition
        // drives, it shows.
        if (output.sharedSurfaceUnshown_) {
            notDrivenUnderCard(output, *refusal);
            return VK_NULL_HANDLE;
        }
        output.sharedSurfaceUnshown_ = true;
    }
    const auto existing = live();
    // The output itself is left out, so a plane it took earlier can be picked again when its
    // surface is made anew.
    const auto planeTaken = [&](uint32_t plane) {
        return std::any_of(existing.begin(), existing.end(), [&](const auto& other) {
            return other.get() != &output && other->planeIndex_ == static_cast<int32_t>(plane);
        });
    };
    const std::vector<VkDisplayPlanePropertiesKHR> planes = displayPlanes(output.gpu_);
    // Vulkan names a plane by its place in this list, so the loop counter doubles as the plane
    // index.
    for (uint32_t plane = 0; plane < planes.size(); ++plane) {
        if (planeTaken(plane) || !planeShows(output.gpu_, plane, output.display_) ||
            !planeOpaque(output.gpu_, output.mode_, plane)) {
            continue;
        }
        VkDisplaySurfaceCreateInfoKHR info{};
        info.sType = VK_STRUCTURE_TYPE_DISPLAY_SURFACE_CREATE_INFO_KHR;
        info.displayMode = output.mode_;
        info.planeIndex = plane;
        info.planeStackIndex = planes[plane].currentStackIndex;
        info.transform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
        info.globalAlpha = 1.0f;
        info.alphaMode = VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR;
        info.imageExtent = {static_cast<uint32_t>(output.metadata_.width),
                            static_cast<uint32_t>(output.metadata_.height)};
        VkSurfaceKHR created = VK_NULL_HANDLE;
        if (vkCreateDisplayPlaneSurfaceKHR(instance, &info, nullptr, &created) == VK_SUCCESS) {
            // Recorded only on success; after a failed creation the loop goes on to the next
            // plane.
            output.planeIndex_ = static_cast<int32_t>(plane);
            output.planeStackIndex_ = planes[plane].currentStackIndex;
            return created;
        }
    }
    // Undoes acquireDisplay, since the output ends up without a surface.
    giveBackDisplay(output);
    return VK_NULL_HANDLE;
}

void RawSession::Impl::notDrivenUnderCard(Output& output, const std::string& refusal) {
    reportAcquisition(output, refusal);
    output.needsOwnAcquisition_ = true;
    giveBackDisplay(output);
    // Not ready from now on, so that no frame is tried; the pump suspends
    // it outside the renderer's call.
    output.suspensionPending_ = true;
    output.suspensionRetryMs_ = Vorel::steadyNowMs();
}

} // namespace Tesk
