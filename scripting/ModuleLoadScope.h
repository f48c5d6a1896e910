#pragma once

namespace Vorel {

// Marks a module load or a bootstrap evaluation running on this thread. Loads
// nest (compiling a module loads its imports), and a failure deep inside
// comes out of every level as the same exception: only the outermost level
// prints it, so that it is printed once.
class ModuleLoadScope {
public:
    ModuleLoadScope();
    ~ModuleLoadScope();
    ModuleLoadScope(const ModuleLoadScope&) = delete;
    ModuleLoadScope& operator=(const ModuleLoadScope&) = delete;

    // Whether the innermost scope of this thread is also its outermost one.
    static bool outermost();

private:
    static thread_local int depth;
};

} // namespace Vorel
