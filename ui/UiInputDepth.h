#pragma once

#include "ui/UiInput.h"
#include "ui/UserInterface.h"

#include <memory>

namespace Vorel {

// Counts one entry into the recogniser for as long as it lives, keeping the UI
// alive; leaving the outermost entry, by any return, runs the cancellations
// that handlers asked for meanwhile.
class UiInput::Depth {
public:
    Depth(UiInput& input, UserInterface& ui);
    ~Depth();
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

private:
    UiInput& input;
    UserInterface& ui;
    std::shared_ptr<UserInterface> keepAlive;
};

} // namespace Vorel
