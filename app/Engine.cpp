#include "app/Engine.h"

namespace Vorel {

Engine::Engine(ClockSource clockSource) : clock(std::move(clockSource)) {
    timeReference = clock();
}

Engine::~Engine() { cleanUp(); }

void Engine::resetTime() {
    time = 0.0;
    timeReference = clock();
    alpha = 0.0;
}

} // namespace Vorel
