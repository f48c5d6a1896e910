#pragma once

namespace Vorel {

class Scripting;

// Host of the native modules of one script runtime. No module loader exists
// yet: the host loads nothing, so its shutdown steps have nothing to do.
class NativeModuleHost {
public:
    explicit NativeModuleHost(Scripting& runtime)
        : runtime(runtime) {}

    void shutdownScript() { closing = true; }
    void shutdownEngine() {}
    void destroy() { closing = true; }
    void closeLibraries() {}

    bool isClosing() const { return closing; }

private:
    [[maybe_unused]] Scripting& runtime;
    bool closing = false;
};

} // namespace Vorel
