/*
 * Builds cursor meshes on demand and keeps them by name.
 */
#include "platform/raw/RawCursorCache.h"

#include "platform/raw/RawCursorShape.h"

namespace Tesk {

std::shared_ptr<vkr::Model> RawCursorCache::model(const std::string& name) {
    // A new name gets a null entry here, and the reference lets the mesh be stored in place.
    std::shared_ptr<vkr::Model>& entry = models[name];
    if (!entry) {
        entry = std::make_shared<vkr::Model>();
        RawCursorShape::build(name, *entry);
        ++builtCount;
    }
    return entry;
}

void RawCursorCache::forget(const std::string& name) {
    models.erase(name);
}

} // namespace Tesk
