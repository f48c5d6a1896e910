/*
 * Tracks each lock window from watch() until its first frame is shown, given up or the window
 * goes. due() names the windows to try, record() takes the result of each try, and settle() or
 * forget() tells the waiting outcomes. Outcomes may call back into this object, so the waiting
 * list is moved out of the watch before they run.
 */
#include "compositor/LockFirstFrames.h"

#include "app/Debug.h"

#include <utility>

namespace Tesk {

namespace {

constexpr const char* destroyedReason = "Lock window was destroyed before it showed a frame";

// Only a present that reached the compositor shows the frame.
bool shown(const Vorel::RendererResult& result) {
    return result.kind == Vorel::RendererResultKind::Success &&
           result.stage == Vorel::RendererStage::Presentation;
}

} // namespace

void LockFirstFrames::watch(std::uint32_t id) {
    // Inserts an empty watch; a window already watched keeps its failure count and its waiters.
    watches[id];
}

bool LockFirstFrames::holdsBack(std::uint32_t id, double nowMs) const {
    const auto found = watches.find(id);
    // A window that is not watched is never held back. A given-up one is held back for as long as
    // its watch stays, whatever the back-off says.
    return found != watches.end() &&
           (!found->second.givenUpReason.empty() || backOff.waiting(id, nowMs));
}

std::vector<std::uint32_t> LockFirstFrames::due(double nowMs) const {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, watch] : watches) {
        if (!holdsBack(id, nowMs)) {
            ids.push_back(id);
        }
    }
    return ids;
}

void LockFirstFrames::record(std::uint32_t id, const Vorel::RendererResult& result, double nowMs) {
    const auto found = watches.find(id);
    if (found == watches.end() || !found->second.givenUpReason.empty()) {
        return;
    }
    if (shown(result)) {
        // This erases the watch, so the iterator found above must not be used afterwards.
        settle(id, {});
        return;
    }
    Watch& watch = found->second;
    ++watch.failedPresents;
    // Failures 1 to 7 that are not fatal only start another back-off; the eighth, or a fatal one
    // at any count, falls through and gives up.
    if (result.kind != Vorel::RendererResultKind::FatalFailure &&
        watch.failedPresents < presentsAllowed) {
        backOff.failed(id, nowMs);
        return;
    }
    const std::string cause = std::string(Vorel::renderer_result_kind_name(result.kind)) + " at " +
                              Vorel::renderer_stage_name(result.stage) +
                              (result.message.empty() ? "" : ": " + result.message);
    watch.givenUpReason = "Lock window could not show its first frame: " + cause;
    Vorel::Debug::stream(Vorel::Debug::Channel::Compositor)
        << "[compositor] Lock window " << id << " gave up its first frame after "
        << watch.failedPresents << " presents: " << cause << '\n';
    settle(id, watch.givenUpReason);
}

void LockFirstFrames::await(std::uint32_t id, Outcome outcome) {
    const auto found = watches.find(id);
    if (found == watches.end()) {
        outcome({});
    } else if (!found->second.givenUpReason.empty()) {
        // A copy: the outcome may destroy the window, and the watch with it.
        const std::string reason = found->second.givenUpReason;
        outcome(reason);
    } else {
        found->second.waiting.push_back(std::move(outcome));
    }
}

void LockFirstFrames::forget(std::uint32_t id) {
    const auto found = watches.find(id);
    if (found == watches.end()) {
        return;
    }
    // The watch is erased before the outcomes run, so one that asks about this window again finds
    // it unwatched.
    std::vector<Outcome> waiting = std::move(found->second.waiting);
    watches.erase(found);
    backOff.erase(id);
    for (const Outcome& outcome : waiting) {
        outcome(destroyedReason);
    }
}

void LockFirstFrames::clear() {
    // The ids are collected first because forget() erases from the map, which would invalidate the
    // loop over it.
    std::vector<std::uint32_t> ids;
    for (const auto& [id, watch] : watches) {
        ids.push_back(id);
    }
    for (const std::uint32_t id : ids) {
        forget(id);
    }
}

// A shown frame ends the watch; a given-up one keeps it with its reason
// until the window goes.
void LockFirstFrames::settle(std::uint32_t id, std::string reason) {
    // Throws for an id without a watch; record() calls this only after finding one.
    Watch& watch = watches.at(id);
    std::vector<Outcome> waiting = std::move(watch.waiting);
    watch.waiting.clear();
    if (reason.empty()) {
        watches.erase(id);
        backOff.erase(id);
    }
    for (const Outcome& outcome : waiting) {
        outcome(reason);
    }
}

} // namespace Tesk
