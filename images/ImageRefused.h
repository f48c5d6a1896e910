#pragma once

#include <stdexcept>

namespace Vorel {

// A producing call refused for the size or memory its image would need,
// before its pixels are made; the text says why.
class ImageRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Vorel
