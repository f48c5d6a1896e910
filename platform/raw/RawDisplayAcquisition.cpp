/*
 * Lets a Vulkan driver take over one display through a private copy of the session's DRM
 * descriptor, and gives both back on destruction. The factory makes the copy and the driver call
 * before any object exists, so a constructed object stands for a display the driver granted. The
 * destructor releases the display first and then works out whether the copy is still its own to
 * close.
 */
#include "platform/raw/RawDisplayAcquisition.h"

#include "app/Debug.h"

#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Tesk {

namespace {

// Whether both descriptors stand for the same open file. A number the driver
// closed may since name another file; where the kernel cannot compare, the
// duplicate is left open rather than risk closing someone else's.
bool sameOpenFile(int first, int second) {
    // Zero means the same open file; an ordering result and an error both count as not the same.
    const pid_t self = getpid();
    return syscall(SYS_kcmp, self, self, KCMP_FILE, first, second) == 0;
}

} // namespace

std::unique_ptr<RawDisplayAcquisition>
RawDisplayAcquisition::acquire(const EntryPoints& entryPoints, VkPhysicalDevice gpu,
                               int sessionDescriptor, VkDisplayKHR display,
                               std::uint32_t connectorId, std::string& reason) {
    const int duplicate = fcntl(sessionDescriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        reason =
            std::string("could not duplicate the DRM descriptor: ").append(std::strerror(errno));
        return nullptr;
    }
    const VkResult result = entryPoints.acquire(gpu, duplicate, display);
    if (result != VK_SUCCESS) {
        // A refusing driver kept nothing.
        close(duplicate);
        reason = "vkAcquireDrmDisplayEXT returned " + std::to_string(static_cast<int>(result));
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<RawDisplayAcquisition>(new RawDisplayAcquisition(
        entryPoints.release, gpu, display, connectorId, sessionDescriptor, duplicate));
}

RawDisplayAcquisition::RawDisplayAcquisition(PFN_vkReleaseDisplayEXT release, VkPhysicalDevice gpu,
                                             VkDisplayKHR display, std::uint32_t connectorId,
                                             int sessionDescriptor, int duplicate)
    : release_(release)
    , gpu_(gpu)
    , display_(display)
    , connectorId_(connectorId)
    , sessionDescriptor_(sessionDescriptor)
    , duplicate_(duplicate) {}

RawDisplayAcquisition::~RawDisplayAcquisition() {
    // Must come before the comparison below: the driver may close the copy during this call, and
    // may use it until then.
    const VkResult result = release_(gpu_, display_);
    Vorel::Debug::stream(Vorel::Debug::Channel::Compositor)
        << "[raw] vkReleaseDisplayEXT connector=" << connectorId_
        << " result=" << static_cast<int>(result) << '\n';
    if (sameOpenFile(duplicate_, sessionDescriptor_)) {
        close(duplicate_);
    }
}

} // namespace Tesk
