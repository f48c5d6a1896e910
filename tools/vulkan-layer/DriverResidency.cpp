#include <dlfcn.h>

// The Vulkan driver makes some objects once per process and keeps them
// reachable only from its own data. The loader unloads the driver when the
// last instance goes, and LeakSanitizer then reports those objects as leaks of
// an unknown module. Keeping the driver mapped for the whole process keeps
// them reachable: in the test suites, and through this layer in the
// executables they run, which may close their last window before they quit. A machine without the driver simply loads nothing here.
namespace {

[[gnu::constructor]] void keepVulkanDriverLoaded() {
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
}

} // namespace
