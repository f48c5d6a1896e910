#pragma once

namespace Vorel {
class Assets;
class Scripting;
class Engine;
struct UiRegistry;
} // namespace Vorel

namespace Tesk {
class Compositor;
}

// The live process objects, for exported C functions that have no context.
namespace TeskGlobal {

// Non-owning; a null member is an absent service.
struct Services {
    Vorel::Assets* assets = nullptr;
    Vorel::Scripting* scripting = nullptr;
    Vorel::Engine* engine = nullptr;
    Tesk::Compositor* compositor = nullptr;
    Vorel::UiRegistry* uiRegistry = nullptr;
};

// All members null while nothing is installed.
Services& services();
bool hasServices();

// Installs the record for its lifetime; only one may be installed at a time.
class ScopedServices {
public:
    explicit ScopedServices(const Services& services);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    bool owns = false;
};

} // namespace TeskGlobal
