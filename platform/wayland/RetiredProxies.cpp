/*
 * Destroys a surface in two steps: the request goes out at once, while the client-side proxy is
 * kept in a list until release() frees it.
 */
#include "platform/wayland/RetiredProxies.h"

#include <wayland-client.h>

void RetiredProxies::retire(wl_surface* surface) {
    auto* proxy = reinterpret_cast<wl_proxy*>(surface);
    wl_proxy_set_user_data(proxy, nullptr);
    // wl_surface_destroy, but the proxy stays.
    wl_proxy_marshal_flags(proxy, WL_SURFACE_DESTROY, nullptr, wl_proxy_get_version(proxy), 0);
    proxies_.push_back(proxy);
}

void RetiredProxies::release() {
    for (wl_proxy* proxy : proxies_) {
        wl_proxy_destroy(proxy);
    }
    proxies_.clear();
}
