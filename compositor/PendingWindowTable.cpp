/*
 * Parks half-created windows under number tokens on the thread that built the table. Other threads
 * get a copied view to read and can only call abandon(), which queues the token under a mutex. The
 * owner thread empties that queue in sweep(), which park(), take(), drop() and clear() also run
 * first, so the map of parked windows needs no lock.
 */
#include "compositor/PendingWindowTable.h"

#include <utility>

namespace Tesk {

namespace {

std::shared_ptr<const PendingWindowView> viewOf(const TeskInternal::PendingWindow& pending) {
    auto view = std::make_shared<PendingWindowView>();
    view->role = pending.options.role;
    if (pending.options.role == TESK_WINDOW_ROLE_WINDOW) {
        const TeskToplevelOptions& window = pending.options.roleOptions.window;
        view->hasState = window.hasState;
        view->hasFullscreen = window.hasFullscreen;
        view->fullscreen = window.fullscreen;
    }
    // Without a creation record the sizes stay 0 and the candidate list empty.
    if (pending.creation) {
        view->width = pending.creation->width;
        view->height = pending.creation->height;
        view->transparent = pending.creation->transparent;
        view->candidates = pending.creation->candidates;
    }
    return view;
}

} // namespace

PendingWindowTable::PendingWindowTable()
    : owner(std::this_thread::get_id()) {}

PendingWindowTable::~PendingWindowTable() = default;

bool PendingWindowTable::onOwnerThread() const {
    return std::this_thread::get_id() == owner;
}

PendingWindowTicket PendingWindowTable::park(std::unique_ptr<TeskInternal::PendingWindow> pending) {
    if (!pending || !onOwnerThread()) {
        return {};
    }
    sweep();
    // The view is built while the window is still at hand; the next line moves it into the table.
    // Tokens start at 1, so 0 marks an empty ticket.
    PendingWindowTicket ticket{nextToken++, viewOf(*pending)};
    parked.emplace(ticket.token, std::move(pending));
    return ticket;
}

std::unique_ptr<TeskInternal::PendingWindow> PendingWindowTable::take(std::uint64_t token) {
    if (!onOwnerThread()) {
        return nullptr;
    }
    // Sweeping first means a token abandoned earlier is no longer found and yields null.
    sweep();
    const auto found = parked.find(token);
    if (found == parked.end()) {
        return nullptr;
    }
    std::unique_ptr<TeskInternal::PendingWindow> pending = std::move(found->second);
    parked.erase(found);
    return pending;
}

bool PendingWindowTable::drop(std::uint64_t token) {
    // The window taken out is a temporary, destroyed as this statement ends, after it has left the
    // table.
    return take(token) != nullptr;
}

void PendingWindowTable::clear() {
    if (onOwnerThread()) {
        sweep();
        parked.clear();
    }
}

void PendingWindowTable::abandon(std::uint64_t token) {
    const std::lock_guard lock(abandonedMutex);
    abandoned.push_back(token);
}

void PendingWindowTable::sweep() {
    if (!onOwnerThread()) {
        return;
    }
    std::vector<std::uint64_t> due;
    {
        const std::lock_guard lock(abandonedMutex);
        // The swap empties the queue in one short step, so abandon() on another thread hardly
        // waits. An abandoned token whose window was already taken erases nothing below.
        due.swap(abandoned);
    }
    // Outside the lock: a window's teardown may abandon others.
    for (const std::uint64_t token : due) {
        parked.erase(token);
    }
}

} // namespace Tesk
