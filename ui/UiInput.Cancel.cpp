/*
 * Ends the interactions that match an element id, an owner key or both. A request is queued first
 * and carried out at once if depth is zero; otherwise it stays in pendingCancels, so state is not
 * torn down under a caller still working on it. Carrying it out goes through scroll sessions,
 * remembered activations, the transform, contacts and hover, in that order. The handlers told of
 * this may cancel again, which leads to another pass over the queue.
 */
#include "app/Logger.h"
#include "ui/UiInput.h"
#include "ui/UiInputDepth.h"
#include "ui/UserInterface.h"

#include <algorithm>
#include <utility>

namespace Vorel {

void UiInput::cancel(UserInterface& ui, const std::string& reason, int32_t elementId, const void* owner) {
    // Every change to the tree cancels; with no interaction under way there
    // is nothing to end and no handler to run.
    if (depth == 0 && pendingCancels.empty() && idle()) {
        return;
    }
    pendingCancels.push_back({reason, elementId, owner});
    if (depth == 0) {
        flushCancels(ui);
    }
}

void UiInput::flushCancels(UserInterface& ui) {
    // Handlers may drop the last outside reference to the interface. If a shared_ptr owns it, this
    // copy keeps it alive until the loop is done.
    const std::shared_ptr<UserInterface> keepAlive = ui.weak_from_this().lock();
    // A pass takes the whole queue. Requests added by handlers during a pass land in the emptied
    // queue and wait for the next one; the pass limit stops handlers that cancel in answer to
    // every cancel.
    for (int pass = 0; !pendingCancels.empty(); ++pass) {
        if (pass == maxCancelPasses) {
            Logger::error("Input cancellation dropped " + std::to_string(pendingCancels.size()) +
                          " requests: handlers kept cancelling for " + std::to_string(maxCancelPasses) +
                          " passes");
            pendingCancels.clear();
            return;
        }
        const std::vector<CancelRequest> requests = std::exchange(pendingCancels, {});
        // With depth raised, a nested cancel() only queues and does not start a second flush
        // inside this one.
        ++depth;
        for (const CancelRequest& request : requests) {
            performCancel(ui, request);
        }
        --depth;
    }
}

bool UiInput::idle() const {
    return scrollSessions.empty() && contacts.empty() && hoverPaths.empty() && hoverSamples.empty() &&
           windowHoverTargets.empty() && hoverTargets.empty() && lastActivations.empty() && !transform;
}

// A null owner key in the request matches every owner, and a negative element id matches every
// element. A positive id also covers descendants: a request for 3 matches element 9 when 9 has
// parent 5 and 5 has parent 3.
bool UiInput::matches(const UserInterface& ui, const CancelRequest& request, int32_t elementId,
                      const void* ownerKey) const {
    if (request.ownerKey && request.ownerKey != ownerKey) {
        return false;
    }
    if (request.elementId < 0 || request.elementId == elementId) {
        return true;
    }
    // Id 0 belongs to targets without an element, so it has to match exactly, and -1 has no
    // parents to walk.
    if (request.elementId == 0 || elementId == -1) {
        return false;
    }
    size_t steps = 0;
    // The step count is bounded by the number of elements, so the walk ends even if parent links
    // form a loop.
    for (int32_t id = ui.findParentOf(elementId); id != -1 && steps <= ui.elements.size();
         id = ui.findParentOf(id), ++steps) {
        if (id == request.elementId) {
            return true;
        }
    }
    return false;
}

bool UiInput::matchesTarget(const UserInterface& ui, const CancelRequest& request, const InputTarget& target) const {
    return matches(ui, request, target.elementId, target.ownerKey);
}

void UiInput::performCancel(UserInterface& ui, const CancelRequest& request) {
    // Sessions are compared with a null owner key, so a request that names an owner could not
    // match one.
    if (!request.ownerKey) {
        std::vector<int32_t> sessions;
        for (const auto& [id, session] : scrollSessions) {
            if (matches(ui, request, id, nullptr)) {
                sessions.push_back(id);
            }
        }
        for (const int32_t id : sessions) {
            scrollNotify(ui, id, "cancel", Point(), request.reason);
        }
    }
    std::erase_if(lastActivations, [&](const auto& entry) {
        return matches(ui, request, entry.second.targetId, entry.second.ownerKey);
    });
    // The transform is checked while its two contacts are still in the map, because their
    // candidates count as a hit too.
    if (transform) {
        bool hit = matchesTarget(ui, request, transform->target) ||
                   std::any_of(transform->targets.begin(), transform->targets.end(),
                               [&](const InputTarget& t) { return matchesTarget(ui, request, t); });
        for (const std::string& key : {transform->firstKey, transform->secondKey}) {
            if (const auto found = contacts.find(key); found != contacts.end()) {
                hit = hit || std::any_of(found->second.candidates.begin(), found->second.candidates.end(),
                                         [&](const InputTarget& t) { return matchesTarget(ui, request, t); });
            }
        }
        if (hit) {
            emitTransform(ui, "cancel", request.reason);
            dropTransform();
        }
    }
    std::vector<Contact> removed;
    for (auto it = contacts.begin(); it != contacts.end();) {
        const Contact& contact = it->second;
        const bool hit = matchesTarget(ui, request, contact.owner) ||
                         std::any_of(contact.candidates.begin(), contact.candidates.end(),
                                     [&](const InputTarget& t) { return matchesTarget(ui, request, t); });
        if (hit) {
            // Matching contacts leave the map before their handlers run, so a handler cannot reach
            // or finish the same contact a second time.
            removed.push_back(std::move(it->second));
            it = contacts.erase(it);
        } else {
            ++it;
        }
    }
    for (Contact& contact : removed) {
        finishContact(ui, contact, "cancel", request.reason);
    }
    cancelHover(ui, request);
}

void UiInput::cancelHover(UserInterface& ui, const CancelRequest& request) {
    if (request.elementId < 0 && !request.ownerKey) {
        const std::map<std::string, InputSample> samples = hoverSamples;
        for (const auto& [key, sample] : samples) {
            InputSample leave = sample;
            leave.kind = InputSample::Leave;
            hover(ui, leave);
        }
        // hover() stores an empty path and the leave sample under the key again, so the maps can
        // be cleared only after the loop.
        hoverTargets.clear();
        windowHoverTargets.clear();
        hoverPaths.clear();
        hoverSamples.clear();
        lastActivations.clear();
        return;
    }
    const bool elements = request.elementId > 0;
    auto& lists = elements ? hoverTargets : windowHoverTargets;
    std::vector<std::string> keys;
    for (const auto& [key, list] : lists) {
        keys.push_back(key);
    }
    for (const std::string& key : keys) {
        const auto stored = hoverSamples.find(key);
        if (stored == hoverSamples.end()) {
            continue;
        }
        Contact scratch;
        scratch.sample = stored->second;
        scratch.startPosition = scratch.sample.position;
        scratch.lastPosition = scratch.sample.position;
        const std::vector<InputTarget> targets = lists[key];
        for (const InputTarget& target : targets) {
            if (!matchesTarget(ui, request, target)) {
                continue;
            }
            scratch.owner = target;
            emit(ui, scratch, InputKind::Hover, "leave");
            if (elements) {
                // Taking the id off the stored path prevents a second leave. If the pointer is
                // still over the element, the next hover sample counts as a new enter.
                std::erase(hoverPaths[key], target.elementId);
            }
        }
        std::erase_if(lists[key], [&](const InputTarget& target) { return matchesTarget(ui, request, target); });
    }
}

} // namespace Vorel
