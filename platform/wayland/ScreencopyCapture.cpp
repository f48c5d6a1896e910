/*
 * Captures one image of an output in two waits. The constructor requests a frame and starts the
 * clock; take() waits for a buffer description, checks it, makes a matching shared-memory buffer,
 * requests the copy and waits until the frame is ready. The listener callbacks only record what
 * arrived in members, which the wait conditions then test. The progress flags are never reset, so
 * an object serves a single capture.
 */
#include "platform/wayland/ScreencopyCapture.h"

#include "platform/wayland/WaylandSession.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

ScreencopyCapture::ScreencopyCapture(WaylandSession& session, wl_output* output, bool overlayCursor,
                                     std::chrono::milliseconds limit)
    : session_(session), deadline_(std::chrono::steady_clock::now() + limit) {
    frame_ = zwlr_screencopy_manager_v1_capture_output(session.globals().screencopy_manager,
                                                       overlayCursor ? 1 : 0, output);
    if (frame_ != nullptr) {
        // The entries must stand in the order of the protocol's events, since libwayland picks
        // them by position. The table is static because the proxy keeps a pointer to it.
        static const zwlr_screencopy_frame_v1_listener listener = {
            &ScreencopyCapture::buffer,      &ScreencopyCapture::flags,
            &ScreencopyCapture::ready,       &ScreencopyCapture::failed,
            &ScreencopyCapture::damage,      &ScreencopyCapture::linuxDmabuf,
            &ScreencopyCapture::bufferDone};
        zwlr_screencopy_frame_v1_add_listener(frame_, &listener, this);
    }
}

ScreencopyCapture::~ScreencopyCapture() {
    release();
}

bool ScreencopyCapture::take(std::vector<uint8_t>& rgba, int& width, int& height) {
    // A description without a shared-memory buffer ends at buffer_done.
    if (frame_ == nullptr || !waitUntil([this] { return bufferDescribed_ || descriptionDone_; }) ||
        !bufferDescribed_ ||
        !described_.acceptable() || !allocate()) {
        return false;
    }
    // The copy is requested only once the buffer exists in the described format and size, as the
    // protocol demands a matching buffer.
    zwlr_screencopy_frame_v1_copy(frame_, buffer_);
    if (!waitUntil([this] { return ready_; })) {
        return false;
    }
    // Converting waits for ready_ because the pixels are complete only then, and because the flags
    // event that sets yInvert arrives after the copy request.
    rgba = described_.toRgba(static_cast<const uint8_t*>(mapping_));
    width = static_cast<int>(described_.width);
    height = static_cast<int>(described_.height);
    return true;
}

bool ScreencopyCapture::waitUntil(const std::function<bool()>& done) {
    // Rounded up: the capture never gives up before its time limit.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    // Both waits draw on one deadline: if the description took 2 of 5 seconds, the copy has 3
    // left. A failure ends the wait early and still yields false.
    return session_.dispatchUntil([&] { return failed_ || done(); }, left) && !failed_;
}

bool ScreencopyCapture::allocate() {
    // Set before any resource is made, so that from here on buffer() compares a new description
    // instead of storing it.
    allocated_ = true;
    fd_ = memfd_create("tesk-screencopy", MFD_CLOEXEC);
    // acceptable() has capped the size at 2^30 bytes, so it fits off_t here and int32_t in the
    // pool request below.
    const auto size = static_cast<off_t>(described_.bytes());
    if (fd_ < 0 || ftruncate(fd_, size) != 0) {
        return false;
    }
    mapping_ = mmap(nullptr, described_.bytes(), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (mapping_ == MAP_FAILED) {
        // MAP_FAILED is not null, so without this reset release() would try to unmap it.
        mapping_ = nullptr;
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(session_.globals().shm, fd_, static_cast<int32_t>(size));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(described_.width),
                                        static_cast<int32_t>(described_.height),
                                        static_cast<int32_t>(described_.stride), described_.format);
    // The buffer keeps the pool's memory alive in the compositor, so the pool object can go at
    // once.
    wl_shm_pool_destroy(pool);
    return buffer_ != nullptr;
}

// Undoes whatever part of the setup was reached. Each handle returns to its empty value, which
// makes a repeated call do nothing.
void ScreencopyCapture::release() {
    if (mapping_ != nullptr) {
        // The length must equal the one mapped, which holds because described_ keeps its size
        // after allocation.
        munmap(mapping_, described_.bytes());
        mapping_ = nullptr;
    }
    if (buffer_ != nullptr) {
        wl_buffer_destroy(buffer_);
        buffer_ = nullptr;
    }
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (frame_ != nullptr) {
        zwlr_screencopy_frame_v1_destroy(frame_);
        frame_ = nullptr;
    }
}

void ScreencopyCapture::buffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format,
                               uint32_t width, uint32_t height, uint32_t stride) {
    auto* capture = static_cast<ScreencopyCapture*>(data);
    // The buffer is made, mapped and converted at the size first described;
    // another description cannot be honoured.
    if (capture->allocated_) {
        const ScreencopyFrame& made = capture->described_;
        if (format != made.format || width != made.width || height != made.height ||
            stride != made.stride) {
            capture->failed_ = true;
        }
        return;
    }
    capture->described_.format = format;
    capture->described_.width = width;
    capture->described_.height = height;
    capture->described_.stride = stride;
    capture->bufferDescribed_ = true;
}

void ScreencopyCapture::flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    // Accepted even after allocation, unlike a new size: it changes only the order in which rows
    // are read.
    static_cast<ScreencopyCapture*>(data)->described_.yInvert =
        (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

void ScreencopyCapture::ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<ScreencopyCapture*>(data)->ready_ = true;
}

void ScreencopyCapture::failed(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<ScreencopyCapture*>(data)->failed_ = true;
}

void ScreencopyCapture::damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}

void ScreencopyCapture::linuxDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}

void ScreencopyCapture::bufferDone(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<ScreencopyCapture*>(data)->descriptionDone_ = true;
}
