#pragma once

#include "renderer/Model.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace Tesk {

// One cursor mesh per name, built at the name's first draw and shared by
// every output showing it; pointer motion only moves it.
class RawCursorCache {
public:
    std::shared_ptr<vkr::Model> model(const std::string& name);
    // The next draw of the name builds its mesh anew; renderers keep the
    // old one until their next overlay.
    void forget(const std::string& name);
    // Meshes built so far.
    std::size_t builds() const { return builtCount; }

private:
    std::map<std::string, std::shared_ptr<vkr::Model>> models;
    std::size_t builtCount = 0;
};

} // namespace Tesk
