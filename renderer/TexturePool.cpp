#include "renderer/TexturePool.h"

namespace vk {

void TexturePool::tick_cleanup() {}

} // namespace vk
