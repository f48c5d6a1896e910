#pragma once

#include "ui/InputOptions.h"
#include "ui/InputTarget.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vorel {

class UserInterface;

// The gesture recogniser of one window's UI.
class UiInput {
public:
    // Timer step at that steady time in milliseconds (long presses, scroll
    // coasting, deferred cancellations).
    void advance(UserInterface& ui, double nowMs);
    // The steady time in milliseconds at which advance must run again; none
    // while nothing is pending.
    std::optional<double> deadline() const;
    // Ends the interactions of one element (-1 for all) and owner key (null for
    // any), giving them the reason.
    void cancel(UserInterface& ui, const std::string& reason, int32_t elementId, const void* owner);

    std::function<std::vector<InputTarget>()> windowTargets;
    InputOptions windowOptions;
};

} // namespace Vorel
