#pragma once

#include "compositor/PendingWindow.h"
#include "renderer/VulkanDeviceCandidate.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Tesk {

// What a thread other than the main one may read of a pending window:
// copies made when it was parked, never changed afterwards.
struct PendingWindowView {
    std::int32_t role = 0;
    bool hasState = false;
    bool hasFullscreen = false;
    bool fullscreen = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool transparent = false;
    std::vector<Vorel::VulkanDeviceCandidate> candidates;
};

// A parked pending window as other threads know it.
struct PendingWindowTicket {
    std::uint64_t token = 0;
    std::shared_ptr<const PendingWindowView> view;
};

// Pending windows waiting between the two creation phases (while a script
// chooses a GPU, say). They stay on the main thread: other threads hold a
// ticket, and only the main thread parks, takes back or drops them, so a
// window's surface is never made or destroyed elsewhere.
class PendingWindowTable {
public:
    PendingWindowTable();
    ~PendingWindowTable();
    PendingWindowTable(const PendingWindowTable&) = delete;
    PendingWindowTable& operator=(const PendingWindowTable&) = delete;

    // Tokens count from 1; an empty ticket for a null window or off the main thread.
    PendingWindowTicket park(std::unique_ptr<TeskInternal::PendingWindow> pending);
    // Null for an unknown token and off the main thread.
    std::unique_ptr<TeskInternal::PendingWindow> take(std::uint64_t token);
    // False for an unknown token and off the main thread.
    bool drop(std::uint64_t token);
    // Drops every parked window (main thread).
    void clear();
    // Any thread, for a holder that goes away without the window: the main
    // thread drops it at its next sweep (or take, park or clear).
    void abandon(std::uint64_t token);
    // Drops the abandoned windows (main thread).
    void sweep();
    std::size_t size() const { return parked.size(); }

private:
    bool onOwnerThread() const;

    std::thread::id owner;
    std::mutex abandonedMutex;
    std::vector<std::uint64_t> abandoned;
    std::uint64_t nextToken = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<TeskInternal::PendingWindow>> parked;
};

} // namespace Tesk
