/*
 * Reserves, acquires, moves and suspends the session's outputs. A request rescans the connectors,
 * reserves one, binds its card if that is not open yet, and then acquires the display. The session
 * lists its outputs through weak references, so a caller must hold the returned pointer to keep
 * its output alive. An output's callback may refuse suspension; the output then stays pending and
 * the pump tries it again. Displays go back through giveBackDisplay(), which tells the card what
 * else is still presenting on it.
 */
#include "platform/raw/RawSessionImpl.h"

#include "app/Debug.h"
#include "app/SteadyClock.h"
#include "platform/raw/RawOutput.h"
#include "platform/raw/RawOutputLine.h"
#include "platform/raw/RawReservation.h"
#include "renderer/VulkanDeviceSelection.h"

#include <algorithm>
#include <iostream>

namespace Tesk {

namespace {

// An output whose callback refuses at 1000 ms is asked again from 1250 ms on.
constexpr double suspensionRetryIntervalMs = 250.0;
constexpr std::uint32_t candidateParticleCapacity = 65536;

std::ostream& compositorChannel() {
    return Vorel::Debug::stream(Vorel::Debug::Channel::Compositor);
}

// Pass null when the GPU is not among the candidates; the message then ends without reasons.
// Otherwise each rejection is appended after a semicolon.
std::string unsuitableGpu(const Vorel::VulkanDeviceCandidate* candidate) {
    std::string error = "Output GPU does not meet Tesk renderer requirements";
    if (candidate != nullptr) {
        for (const auto& rejection : candidate->rejections) {
            error.append("; ").append(rejection.message);
        }
    }
    return error;
}

} // namespace

// The returned pointers own their outputs, so a loop over this copy stays valid even if a callback
// drops the last outside reference or changes the list.
std::vector<std::shared_ptr<RawSession::Impl::Output>> RawSession::Impl::live() const {
    std::vector<std::shared_ptr<Output>> existing;
    for (const std::weak_ptr<Output>& entry : outputs) {
        if (auto output = entry.lock()) {
            existing.push_back(std::move(output));
        }
    }
    return existing;
}

void RawSession::Impl::forgetExpiredOutputs() {
    std::erase_if(outputs, [](const std::weak_ptr<Output>& entry) { return entry.expired(); });
}

// Returns null on failure. The steps run in this order because the reservation is chosen from the
// fresh scan, and the display can be acquired only through an open card.
std::shared_ptr<PlatformOutput> RawSession::Impl::prepare(RawSession& owner,
                                                          const std::string& selector,
                                                          std::optional<Point> position,
                                                          std::string& error) {
    discover(error);
    if (!error.empty()) {
        return nullptr;
    }
    std::vector<OutputMetadata> existing;
    // Every live output counts for the reservation here, including suspended ones.
    for (const auto& output : live()) {
        existing.push_back(output->metadata_);
    }
    // Without a selector the first card's GPU is preferred.
    const VkPhysicalDevice preferred = cards.empty() ? VK_NULL_HANDLE : cards.front()->gpu();
    const std::optional<RawReservation> reservation =
        chooseReservation(connectors, existing, preferred, selector, position, error);
    if (!reservation) {
        return nullptr;
    }
    // The connector list may be replaced below; the output takes a copy.
    const Connector connector = *reservation->connector;
    // Remembered before binding, because a failed acquisition may remove a card opened for this
    // request but must leave one that already serves other outputs.
    const bool newCard = card(connector.cardPath) == nullptr;
    if (newCard && !bindCard(connector, error)) {
        return nullptr;
    }
    auto output = std::make_shared<Output>(*this, owner.shared_from_this(), connector,
                                           reservation->place.x, reservation->place.y);
    // The entry is weak, so it does not keep a failed output alive; once the output is gone,
    // live() skips the entry.
    outputs.push_back(output);
    compositorChannel() << rawOutputLine(output->metadata_) << '\n';
    if (!acquireDisplay(*output)) {
        error = std::string("Could not acquire ")
                    .append(connector.metadata.name)
                    .append("; raw mode needs DRM master and a free output");
        if (newCard) {
            // A failed reservation leaves nothing behind, its card included.
            std::erase_if(cards, [&](const auto& entry) { return entry->path() == connector.cardPath; });
        }
        return nullptr;
    }
    return output;
}

// The GPU is checked against the renderer's requirements before the card is opened, so an
// unsuitable one fails with its rejection reasons and without a descriptor having been opened.
bool RawSession::Impl::bindCard(const Connector& connector, std::string& error) {
    const auto candidates = Vorel::enumerateVulkanDeviceCandidates(
        instance, VK_NULL_HANDLE, candidateParticleCapacity, VK_NULL_HANDLE, true);
    const auto candidate =
        std::find_if(candidates.begin(), candidates.end(),
                     [&](const auto& entry) { return entry.physicalDevice == connector.gpu; });
    if (candidate == candidates.end() || !candidate->suitable) {
        error = unsuitableGpu(candidate == candidates.end() ? nullptr : &*candidate);
        return false;
    }
    std::unique_ptr<RawCard> opened = RawCard::open(connector.gpu, connector.cardPath, error);
    if (!opened) {
        return false;
    }
    cards.push_back(std::move(opened));
    // Both steps run for each card bound, not just the first, and input setup is reached only if
    // the VT setup succeeds.
    return setupVt(error) && setupInput(error);
}

// The session keeps ownership. The pointer survives growth of the card list, since the entries are
// held by unique_ptr, but not removal of its own entry. Null means the card is not open.
RawCard* RawSession::Impl::card(const std::string& path) const {
    const auto found = std::find_if(cards.begin(), cards.end(),
                                    [&](const auto& entry) { return entry->path() == path; });
    return found == cards.end() ? nullptr : found->get();
}

// Returns the reason for a failure, or an empty string on success. Without an open card, the VT
// and a connected display, the card is not asked at all.
std::string RawSession::Impl::acquireCard(Output& output) {
    RawCard* const target = card(output.cardPath_);
    if (target == nullptr) {
        return "its card is not open";
    }
    if (!vtActive) {
        return "the session does not hold the VT";
    }
    if (!output.available_) {
        return "the display is gone";
    }
    const std::string reason =
        target->drive({acquireDrmDisplay, releaseDisplay}, output.display_, output.connectorId_,
                      !output.needsOwnAcquisition_);
    // The flag drops only when the display is driven and the card gives no reason for sharing it.
    // If such a reason remains, the next attempt passes the same request on.
    if (reason.empty() && target->sharedBecause(output.display_) == nullptr) {
        output.needsOwnAcquisition_ = false;
    }
    return reason;
}

// Success is read back from acquireFailure_, which reportAcquisition() has just set to the newest
// reason or to empty.
bool RawSession::Impl::acquireDisplay(Output& output) {
    reportAcquisition(output, acquireCard(output));
    return output.acquireFailure_.empty();
}

void RawSession::Impl::reportAcquisition(Output& output, const std::string& failure) {
    // Once for each cause, however often the display is tried again.
    if (!failure.empty() && failure != output.acquireFailure_) {
        std::cerr << "[raw] Could not acquire " << output.metadata_.name << ": " << failure
                  << std::endl;
    }
    // Stored on success too. The empty text forgets the old cause, so the same failure is printed
    // again if it returns after a success.
    output.acquireFailure_ = failure;
}

// The plane and shared-surface state is reset first, so that happens even when the card is no
// longer open.
void RawSession::Impl::giveBackDisplay(Output& output) {
    output.planeIndex_ = -1;
    output.sharedSurfaceUnshown_ = false;
    RawCard* const target = card(output.cardPath_);
    if (target == nullptr) {
        return;
    }
    // A pending suspension still counts as presenting: its callback has refused so far, so that
    // display has not been given back.
    std::vector<VkDisplayKHR> presenting;
    for (const auto& other : live()) {
        if (other.get() != &output && other->cardPath_ == output.cardPath_ && other->available_ &&
            (other->active_ || other->suspensionPending_)) {
            presenting.push_back(other->display_);
        }
    }
    target->stop(output.display_, presenting);
}

// Returns false and changes nothing if the target is not a live output of this session or the
// layout offers no place. What gets stored is the place moveInLayout() returns, not the requested
// origin.
bool RawSession::Impl::position(const std::shared_ptr<PlatformOutput>& target, Point origin) {
    const auto existing = live();
    const auto moved = std::find(existing.begin(), existing.end(), target);
    if (moved == existing.end()) {
        return false;
    }
    Output& output = **moved;
    std::vector<LayoutRect> others;
    for (const auto& other : existing) {
        if (other.get() != &output) {
            others.push_back(LayoutRect::of(other->metadata_));
        }
    }
    const std::optional<LayoutRect> place =
        moveInLayout(others, LayoutRect::of(output.metadata_), origin);
    if (!place) {
        return false;
    }
    // Sent while the metadata still holds the old place.
    cancel(output, "output-moved");
    output.metadata_.x = place->x;
    output.metadata_.y = place->y;
    dirtyCursors();
    // An inactive output may have been held back by an overlap. The refresh reconciles it again,
    // so it can start at its new place.
    if (!output.active_) {
        refresh();
    }
    return true;
}

// Returns true once the output has stopped, and at once if it was neither active nor pending. A
// refusal returns false, leaves active_ and the display as they were, and sets the time of the
// next try.
bool RawSession::Impl::suspend(Output& output) {
    if (!output.active_ && !output.suspensionPending_) {
        return true;
    }
    cancel(output, "output-suspended");
    // Focus moves away before the callback runs, to the first other output that takes the
    // keyboard, or to none.
    if (holdsFocus(output)) {
        const auto existing = live();
        const auto next = std::find_if(existing.begin(), existing.end(), [&](const auto& other) {
            return other.get() != &output && other->takesKeyboard();
        });
        focus(next == existing.end() ? nullptr : *next);
    }
    // An output without a suspend callback counts as agreeing.
    if (output.callbacks.suspend && !output.callbacks.suspend()) {
        output.suspensionPending_ = true;
        output.suspensionRetryMs_ = Vorel::steadyNowMs() + suspensionRetryIntervalMs;
        return false;
    }
    giveBackDisplay(output);
    output.active_ = false;
    output.suspensionPending_ = false;
    if (output.callbacks.outputState) {
        output.callbacks.outputState(false);
    }
    // Checked a second time because callbacks have run since the first check and may have moved
    // focus back here.
    if (holdsFocus(output)) {
        focus(keyboardTarget());
    }
    return true;
}

bool RawSession::Impl::suspendAll() {
    bool all = true;
    for (const auto& output : live()) {
        // suspend() stands on the left so that it runs for each output even after one has refused.
        all = suspend(*output) && all;
    }
    return all;
}

void RawSession::Impl::retryDeferredSuspensions() {
    bool suspended = false;
    const double now = Vorel::steadyNowMs();
    for (const auto& output : live()) {
        // The order matters: suspend() is reached only when the retry is due, and its success
        // counts only if the output could start again.
        if (output->suspensionPending_ && now >= output->suspensionRetryMs_ && suspend(*output) &&
            output->available_ && vtActive) {
            suspended = true;
        }
    }
    // Lets a stopped output restart. If a resize was refused earlier, the output still has its old
    // size; this refresh makes reconcile() take the new one and acquire the display again.
    if (suspended) {
        refresh();
    }
}

} // namespace Tesk
