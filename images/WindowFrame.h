#pragma once

#include <cstdint>
#include <memory>

namespace Vorel {
class NativeModules;
class UserInterface;
class Window;
struct UiRegistry;
} // namespace Vorel

namespace Tesk {

class Compositor;

// One window's part of a frame, the same whether the engine's render hook
// draws it or a call forces it while the engine loop waits.
namespace WindowFrame {

// Starts the window's frame at that time: the shader time, the native
// modules' render-begin step (none without a host) and the window's UI,
// made when missing.
std::shared_ptr<Vorel::UserInterface> begin(std::uint32_t id, Vorel::Window& window,
                                            Vorel::UiRegistry& registry,
                                            Vorel::NativeModules* modules, double time,
                                            double interpolation);
// Queues the prepared UI's draws, marks the window for presenting and asks
// for its next frame callback.
void draw(Compositor& compositor, std::uint32_t id, Vorel::Window& window,
          Vorel::UserInterface& ui);

} // namespace WindowFrame
} // namespace Tesk
