/*
 * Decides from a target's options and handlers whether it joins a press or counts as interactive.
 */
#include "ui/InputTarget.h"

#include <algorithm>
#include <iterator>

namespace Vorel {

namespace {

bool handlesPointerGesture(const InputTarget& target) {
    // A target with only Hover or Scroll handlers doesn't match, so it never takes a press unless
    // it blocks input.
    static constexpr InputKind kinds[] = {InputKind::Press,     InputKind::Activate,       InputKind::Drag,
                                          InputKind::LongPress, InputKind::DoubleActivate, InputKind::Transform};
    return target.touchScroll ||
           std::any_of(std::begin(kinds), std::end(kinds), [&](InputKind kind) { return target.handles(kind); });
}

} // namespace

bool InputTarget::takesPress(int32_t button) const {
    return options.blockInput || (handlesPointerGesture(*this) && options.acceptsButton(button));
}

bool InputTarget::interactive() const {
    return options.blockInput || handles(InputKind::Hover) || handlesPointerGesture(*this);
}

} // namespace Vorel
