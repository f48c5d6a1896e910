#pragma once

#include <vector>

struct wl_proxy;
struct wl_surface;

// Proxies of objects that are gone but that events still waiting in the
// queue may name. libwayland never frees a proxy destroyed while a queued
// event names it (the event is dispatched with null in its place and keeps
// its reference), so such a proxy is destroyed only once nothing queued can
// name it. Main thread only.
class RetiredProxies {
public:
    RetiredProxies() = default;
    RetiredProxies(const RetiredProxies&) = delete;
    RetiredProxies& operator=(const RetiredProxies&) = delete;

    // Sends the surface's destroy request at once; its proxy waits, and the
    // events still addressed to it come without user data.
    void retire(wl_surface* surface);
    // Destroys the waiting proxies: only right after the queue was drained,
    // or before the connection closes (which drops queued events unseen).
    void release();

private:
    std::vector<wl_proxy*> proxies_;
};
