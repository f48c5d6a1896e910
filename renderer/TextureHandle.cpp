/*
 * Gives a handle's key, or an empty string without an entry.
 */
#include "renderer/TextureHandle.h"

namespace vk {

const std::string& TextureHandle::key() const {
    static const std::string none;
    return entry_ ? entry_->key : none;
}

} // namespace vk
