/*
 * Stores animations under the index at which they were added, the first apart from the rest. A
 * pointer from get() to a later one may dangle after another add(), as the vector may reallocate.
 */
#include "scene/AnimationList.h"

#include <utility>

namespace Vorel {

std::size_t AnimationList::add(Animation animation) {
    if (!first_) {
        first_ = std::move(animation);
    } else {
        more_.push_back(std::move(animation));
    }
    return size() - 1;
}

Animation* AnimationList::get(std::size_t index) {
    return const_cast<Animation*>(std::as_const(*this).get(index));
}

const Animation* AnimationList::get(std::size_t index) const {
    if (!first_) {
        return nullptr;
    }
    if (index == 0) {
        return &*first_;
    }
    return index - 1 < more_.size() ? &more_[index - 1] : nullptr;
}

} // namespace Vorel
