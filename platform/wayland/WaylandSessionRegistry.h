#pragma once

#include <cstdint>
#include <functional>
#include <map>

class WaylandClient;
struct wl_surface;

// The session's window clients by id, and which surface each has bound.
// Ids count from 1 and are never reused; the registry owns no client.
class WaylandSessionRegistry {
public:
    struct Entry {
        WaylandClient* client = nullptr;
        wl_surface* surface = nullptr;
    };

    uint64_t add(WaylandClient* client);
    void erase(uint64_t id);
    void clear();
    WaylandClient* client(uint64_t id) const;
    // The surface the client has bound; null for none or an unknown id.
    wl_surface* surface(uint64_t id) const;
    // Gives the client the surface (null: none); a surface bound to another
    // client moves to this one. Unknown ids are ignored.
    void bind(uint64_t id, wl_surface* surface);
    // The client whose entry holds surface, or 0.
    uint64_t owner(const wl_surface* surface) const;
    // Every registered client, in id order.
    void forEach(const std::function<void(uint64_t id, WaylandClient& client)>& visit) const;

private:
    uint64_t nextId_ = 1;
    std::map<uint64_t, Entry> entries_;
    std::map<const wl_surface*, uint64_t> surfaces_;
};
