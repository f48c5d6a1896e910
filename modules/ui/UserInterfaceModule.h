#pragma once

namespace Vorel {
class Scripting;
}

namespace Module {

// Registers "Vorel/UserInterface" and "Vorel/Input" on the runtime (script thread).
void UserInterface(Vorel::Scripting& runtime);

} // namespace Module
