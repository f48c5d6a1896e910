#pragma once

#include <string>
#include <vector>

namespace Tesk {
class Compositor;
}
namespace Vorel {
class Assets;
class Engine;
class Scripting;
struct UiRegistry;
} // namespace Vorel

namespace Tesk {

// The script thread's start step, the same at start-up and at every script
// restart: registers the script modules, resets the clocks and runs the
// bootstrap module with the script arguments.
class ScriptBootstrap {
public:
    struct Record {
        std::vector<std::string> scriptArguments;
        Vorel::Assets& assets;
        Tesk::Compositor& compositor;
        std::string nativeModuleDirectory;
        Vorel::Engine& engine;
        Vorel::UiRegistry& uiRegistry;
        std::string bootstrapFile;
    };

    explicit ScriptBootstrap(Record record);

    // Runs on the script thread; true when the bootstrap module's default
    // export settled successfully.
    bool operator()(Vorel::Scripting& runtime) const;
    // The virtual path of the entry module, "/rom/" and the -i name.
    std::string entryPath() const;

private:
    void registerModules(Vorel::Scripting& runtime) const;

    Record record;
};

} // namespace Tesk
