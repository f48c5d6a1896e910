#pragma once

#include <optional>

namespace Tesk {

// Blocks until the descriptor becomes readable or the timeout (seconds; none
// or +infinity waits without limit, a negative one does not wait) has passed.
// A signal ends the wait early without an error; any other failure throws
// std::system_error.
void waitForReadable(int descriptor, std::optional<double> timeoutSeconds);

} // namespace Tesk
