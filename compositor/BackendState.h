#pragma once

#include "compositor/OutputBackend.h"

#include <cstdint>
#include <memory>

namespace Tesk {

// Which output backend the process is pinned to: the first window's, for as
// long as any lease of it lives.
struct BackendState {
    // Holds the reservation; the last lease to go ends it.
    class Lease {
    public:
        explicit Lease(std::shared_ptr<BackendState> state);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

    private:
        std::shared_ptr<BackendState> state;
    };

    OutputBackend backend = OutputBackend::Wayland;
    bool reserved = false;
    std::int32_t leases = 0;
};

} // namespace Tesk
