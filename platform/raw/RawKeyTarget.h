#pragma once

#include "compositor/OutputCallbacks.h"

namespace Tesk {

// What the keyboard needs of an output that may hold its focus: the
// callbacks of the window it shows.
class RawKeyTarget {
public:
    virtual const OutputCallbacks& bundle() const = 0;

protected:
    RawKeyTarget() = default;
    ~RawKeyTarget() = default;
    RawKeyTarget(const RawKeyTarget&) = default;
    RawKeyTarget& operator=(const RawKeyTarget&) = default;
};

} // namespace Tesk
