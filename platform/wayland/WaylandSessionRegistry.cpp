/*
 * Maps client ids to clients and surfaces, with a second map from surface back to id. The two maps
 * must agree, so bind and erase update both; a surface has at most one owner and a client at most
 * one surface.
 */
#include "platform/wayland/WaylandSessionRegistry.h"

uint64_t WaylandSessionRegistry::add(WaylandClient* client) {
    const uint64_t id = nextId_++;
    entries_[id] = Entry{client, nullptr};
    return id;
}

void WaylandSessionRegistry::erase(uint64_t id) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return;
    }
    if (found->second.surface != nullptr) {
        surfaces_.erase(found->second.surface);
    }
    entries_.erase(found);
}

void WaylandSessionRegistry::clear() {
    entries_.clear();
    surfaces_.clear();
}

WaylandClient* WaylandSessionRegistry::client(uint64_t id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second.client;
}

wl_surface* WaylandSessionRegistry::surface(uint64_t id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second.surface;
}

// If client 1 holds S and client 2 binds S, entry 1 loses its surface and S then maps to 2. The
// client's own old surface is unmapped first, so binding the same surface again finds no previous
// owner.
void WaylandSessionRegistry::bind(uint64_t id, wl_surface* surface) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return;
    }
    Entry& entry = found->second;
    if (entry.surface != nullptr) {
        surfaces_.erase(entry.surface);
    }
    entry.surface = surface;
    if (surface == nullptr) {
        return;
    }
    const auto previous = surfaces_.find(surface);
    if (previous != surfaces_.end()) {
        entries_[previous->second].surface = nullptr;
    }
    surfaces_[surface] = id;
}

uint64_t WaylandSessionRegistry::owner(const wl_surface* surface) const {
    const auto found = surfaces_.find(surface);
    return found == surfaces_.end() ? 0 : found->second;
}

// visit must not add or erase clients: erasing the current entry would invalidate the iterator.
void WaylandSessionRegistry::forEach(
    const std::function<void(uint64_t id, WaylandClient& client)>& visit) const {
    for (const auto& [id, entry] : entries_) {
        visit(id, *entry.client);
    }
}
