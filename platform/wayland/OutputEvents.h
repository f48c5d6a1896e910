#pragma once

#include "platform/wayland/WaylandOutputInfo.h"

#include <cstdint>

class WaylandSession;
struct wl_output;
struct wl_output_listener;
struct zxdg_output_v1;
struct zxdg_output_v1_listener;

// The listeners of wl_output and zxdg_output_v1, with the session as data:
// they keep the session's output records and the selected-output fields of
// its clients up to date, then sync the clients.
class OutputEvents {
public:
    static const wl_output_listener outputListener;
    static const zxdg_output_v1_listener xdgOutputListener;

private:
    static WaylandOutputInfo* record(WaylandSession& session, const wl_output* output);
    static WaylandOutputInfo* record(WaylandSession& session, const zxdg_output_v1* xdgOutput);
    static void geometry(void* data, wl_output* output, int32_t x, int32_t y, int32_t physicalWidth,
                         int32_t physicalHeight, int32_t subpixel, const char* make,
                         const char* model, int32_t transform);
    static void mode(void* data, wl_output* output, uint32_t flags, int32_t width, int32_t height,
                     int32_t refresh);
    static void done(void* data, wl_output* output);
    static void settled(WaylandSession& session);
    static void scale(void* data, wl_output* output, int32_t factor);
    static void logicalPosition(void* data, zxdg_output_v1* xdgOutput, int32_t x, int32_t y);
    static void logicalSize(void* data, zxdg_output_v1* xdgOutput, int32_t width, int32_t height);
    static void xdgDone(void* data, zxdg_output_v1* xdgOutput);
    static void name(void* data, zxdg_output_v1* xdgOutput, const char* name);
    static void description(void* data, zxdg_output_v1* xdgOutput, const char* description);
};
