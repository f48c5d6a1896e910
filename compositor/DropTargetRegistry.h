#pragma once

#include "platform/wayland/TeskDrag.h"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

namespace Vorel {
class UserInterface;
}

namespace Tesk {

// The drop targets registered for windows and their elements (-1: the
// window itself), and the answer to "what takes a drag here?". Main thread
// only. Entries of destroyed elements stay until removed but are skipped.
class DropTargetRegistry {
public:
    // Replaces the window's entry for the target's element.
    void set(uint32_t windowId, TeskDrag::Target target);
    void remove(uint32_t windowId, int32_t elementId);
    void forgetWindow(uint32_t windowId);
    void clear();

    // The target under the surface-local position (logical units): the
    // nearest registered element on the path up from the UI's hit, else the
    // window's own target, else one that takes nothing. `ui` may be null.
    TeskDrag::Target lookup(uint32_t windowId, float x, float y,
                            const Vorel::UserInterface* ui) const;

private:
    using ElementTargets = std::map<int32_t, TeskDrag::Target>;

    // The registered element nearest above the hit at the surface position.
    static std::optional<TeskDrag::Target>
    elementTarget(const ElementTargets& targets, const Vorel::UserInterface& ui, float x, float y);

    std::unordered_map<uint32_t, ElementTargets> windows;
};

} // namespace Tesk

namespace TeskGlobal {

// The process's drop targets, made before main runs.
Tesk::DropTargetRegistry& dropTargets();

} // namespace TeskGlobal
