#include "ui/UiInput.h"

namespace Vorel {

// With no gesture in progress there is nothing to time, coast or cancel.

void UiInput::advance(UserInterface&, double) {}

std::optional<double> UiInput::deadline() const {
    return std::nullopt;
}

void UiInput::cancel(UserInterface&, const std::string&, int32_t, const void*) {}

} // namespace Vorel
