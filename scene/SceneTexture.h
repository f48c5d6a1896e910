#pragma once

#include "app/Point.h"

#include <cstdint>

namespace Vorel {

// What a renderable needs of the texture it draws with: its pixel size for
// texture coordinates and a change counter that is part of the content version.
class SceneTexture {
public:
    virtual ~SceneTexture() = default;
    virtual Point getSize() const = 0;
    virtual std::uint64_t getVersion() const = 0;
};

} // namespace Vorel
