/*
 * Tracks which elements lie under each pointer and reports enter, move and leave. hover() compares
 * the new hit path with the stored one, saves the new state before it calls handlers, and notifies
 * from local copies. Window targets take part while no element on the path is interactive. The
 * wrapped handlers are stored between samples, which keeps one interaction id from enter to leave.
 */
#include "ui/UiInput.h"
#include "ui/UserInterface.h"

#include <algorithm>
#include <utility>

namespace Vorel {

namespace {

// Gives every event of one hover episode the episode's own interaction id.
InputHandler hoverCallback(const InputHandler& handler) {
    // An empty handler stays empty; wrapped, it would look callable in later checks.
    if (!handler) {
        return {};
    }
    // The id is drawn once, when the wrapper is made, and overwrites the id of each event passed
    // through it.
    return [handler, id = nextInteractionId()](const InputEvent& event) {
        InputEvent copy = event;
        copy.interactionId = id;
        handler(copy);
    };
}

bool onPath(const std::vector<int32_t>& path, int32_t id) {
    return std::find(path.begin(), path.end(), id) != path.end();
}

const InputTarget* targetOf(const std::vector<InputTarget>& targets, int32_t id) {
    const auto found =
        std::find_if(targets.begin(), targets.end(), [id](const InputTarget& t) { return t.elementId == id; });
    return found == targets.end() ? nullptr : &*found;
}

InputHandler& hoverHandler(InputTarget& target) {
    return target.handlers[kindIndex(InputKind::Hover)];
}

} // namespace

void UiInput::notifyHover(UserInterface& ui, Contact& scratch, const InputTarget& target, const std::string& phase) {
    scratch.owner = target;
    emit(ui, scratch, InputKind::Hover, phase);
}

void UiInput::hover(UserInterface& ui, const InputSample& sample) {
    const bool leaving = sample.kind == InputSample::Leave;
    const std::vector<int32_t> newPath = leaving ? std::vector<int32_t>{} : path(ui, sample.position);
    const std::string key = sample.pointerKey();
    const std::vector<int32_t> oldPath = std::exchange(hoverPaths[key], newPath);
    hoverSamples[key] = sample;

    Contact scratch;
    scratch.sample = sample;
    scratch.targetId = newPath.empty() ? -1 : newPath.front();
    scratch.startPosition = sample.position;
    scratch.lastPosition = sample.position;

    const std::vector<InputTarget> oldTargets = hoverTargets[key];
    std::vector<InputTarget> newTargets;
    for (const int32_t id : newPath) {
        const UiElement* element = ui.findElement(id);
        if (!element || !element->handlers[kindIndex(InputKind::Hover)]) {
            continue;
        }
        InputTarget target = elementTarget(ui, id, false);
        const InputTarget* kept = targetOf(oldTargets, id);
        // An element that stays under the pointer keeps its wrapped handler and thereby its id.
        // Its episode also goes on with the handler it began with, even if the element has been
        // given another one since.
        hoverHandler(target) = kept ? kept->handlers[kindIndex(InputKind::Hover)] : hoverCallback(hoverHandler(target));
        newTargets.push_back(std::move(target));
    }
    hoverTargets[key] = newTargets;

    const auto notifyElement = [&](int32_t id, const std::string& phase) {
        const bool leave = phase == "leave";
        if (!leave && !ui.findElement(id)) {
            return;
        }
        // A leave uses the old targets, since the element is not in the new list and may be gone
        // from the tree.
        const InputTarget* target = targetOf(leave ? oldTargets : newTargets, id);
        if (!target) {
            return;
        }
        scratch.hasInsideOverride = true;
        scratch.insideOverride = onPath(newPath, id);
        notifyHover(ui, scratch, *target, phase);
    };
    // Leaves go out in path order and enters in reverse. From path 5,2,1 to 7,2,1, element 5
    // leaves, 7 enters, and then 7, 2 and 1 get a move. From an empty path the enters are 1, 2, 7.
    for (const int32_t id : oldPath) {
        if (!onPath(newPath, id)) {
            notifyElement(id, "leave");
        }
    }
    for (auto it = newPath.rbegin(); it != newPath.rend(); ++it) {
        if (!onPath(oldPath, *it)) {
            notifyElement(*it, "enter");
        }
    }
    if (!leaving) {
        for (const int32_t id : newPath) {
            notifyElement(id, "move");
        }
    }

    // The handlers above may have removed elements, so each id is looked up again.
    const bool interactive = std::any_of(newPath.begin(), newPath.end(), [&](int32_t id) {
        return ui.findElement(id) && elementTarget(ui, id, false).interactive();
    });
    scratch.hasInsideOverride = false;
    std::vector<InputTarget>& windowList = windowHoverTargets[key];
    if (!interactive && !leaving) {
        // An empty list means that the window targets are not hovered yet. They are fetched and
        // wrapped on entry and reused for the moves that follow.
        const bool entering = windowList.empty();
        if (entering && windowTargets) {
            for (InputTarget& target : windowTargets()) {
                if (target.handles(InputKind::Hover)) {
                    hoverHandler(target) = hoverCallback(hoverHandler(target));
                    windowList.push_back(std::move(target));
                }
            }
            keepPlainTargets(windowList);
        }
        const std::vector<InputTarget> targets = windowList;
        for (const InputTarget& target : targets) {
            notifyHover(ui, scratch, target, entering ? "enter" : "move");
        }
        return;
    }
    // Reached when the pointer leaves or comes over an interactive element. The list is emptied
    // before the handlers run, so the next sample over free space enters anew.
    const std::vector<InputTarget> targets = std::exchange(windowList, {});
    for (const InputTarget& target : targets) {
        notifyHover(ui, scratch, target, "leave");
    }
}

} // namespace Vorel
