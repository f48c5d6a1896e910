#pragma once

#include "platform/wayland/ScreencopyFrame.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

class WaylandSession;
struct wl_buffer;
struct wl_output;
struct zwlr_screencopy_frame_v1;

// One still image of an output through wlr-screencopy into shared memory.
// Nothing the compositor sends is trusted, and the capture gives up after
// its time limit; every resource goes with the object.
class ScreencopyCapture {
public:
    ScreencopyCapture(WaylandSession& session, wl_output* output, bool overlayCursor,
                      std::chrono::milliseconds limit = timeLimit);
    ~ScreencopyCapture();
    ScreencopyCapture(const ScreencopyCapture&) = delete;
    ScreencopyCapture& operator=(const ScreencopyCapture&) = delete;

    // On success rgba holds width x height RGBA pixels, top row first; on
    // failure the outputs are untouched.
    bool take(std::vector<uint8_t>& rgba, int& width, int& height);

    // How long a capture may take unless its caller says otherwise.
    static constexpr std::chrono::seconds timeLimit{5};

private:
    bool allocate();
    void release();
    bool waitUntil(const std::function<bool()>& done);

    static void buffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format,
                       uint32_t width, uint32_t height, uint32_t stride);
    static void flags(void* data, zwlr_screencopy_frame_v1* frame, uint32_t flags);
    static void ready(void* data, zwlr_screencopy_frame_v1* frame, uint32_t secondsHigh,
                      uint32_t secondsLow, uint32_t nanoseconds);
    static void failed(void* data, zwlr_screencopy_frame_v1* frame);
    static void damage(void* data, zwlr_screencopy_frame_v1* frame, uint32_t x, uint32_t y,
                       uint32_t width, uint32_t height);
    static void linuxDmabuf(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format,
                            uint32_t width, uint32_t height);
    static void bufferDone(void* data, zwlr_screencopy_frame_v1* frame);

    WaylandSession& session_;
    std::chrono::steady_clock::time_point deadline_;
    zwlr_screencopy_frame_v1* frame_ = nullptr;
    ScreencopyFrame described_;
    bool bufferDescribed_ = false;
    bool descriptionDone_ = false;
    // Resources were made for described_, which stays as it is from then on.
    bool allocated_ = false;
    bool ready_ = false;
    bool failed_ = false;
    int fd_ = -1;
    void* mapping_ = nullptr;
    wl_buffer* buffer_ = nullptr;
};
