/*
 * Keeps a module's hooks from overlapping its shutdown. enter hands out the instance and counts
 * the call, and leave ends it; stopEngine and finish first bar new calls, then wait for the count
 * to reach zero. One mutex covers the flags, the count and both pointers. Each enter that returned
 * an instance needs exactly one leave.
 */
#include "native/PluginEntry.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace Vorel {

PluginEntry::PluginEntry(void* library, VorelPluginInstance* instance, const void* owner,
                         std::string name)
    : library(library)
    , instance(instance)
    , owner(owner)
    , name(std::move(name)) {}

void PluginEntry::rethrowNamed(const char* hookName) const {
    const std::string failed = "Native module " + name + " " + hookName + " hook failed";
    try {
        // Rethrows the exception being handled, so this may only be called from within a catch
        // block.
        throw;
    } catch (const std::exception& error) {
        throw std::runtime_error(failed + ": " + error.what());
    } catch (...) {
        throw std::runtime_error(failed);
    }
}

VorelPluginInstance* PluginEntry::enter() {
    std::lock_guard lock(mutex);
    if (!active || destroyed || !instance) {
        return nullptr;
    }
    ++inFlight;
    return instance;
}

void PluginEntry::leave() {
    std::lock_guard lock(mutex);
    if (--inFlight == 0) {
        idle.notify_all();
    }
}

void PluginEntry::waitUntilIdle(std::unique_lock<std::mutex>& lock) {
    // Waiting releases the mutex, which leave needs to lower the count.
    idle.wait(lock, [this] { return inFlight == 0; });
}

bool PluginEntry::provides(const std::function<bool(const VorelPluginInstance&)>& test) const {
    std::lock_guard lock(mutex);
    // The test runs under the lock and must not call back into this entry.
    return !destroyed && instance && test(*instance);
}

bool PluginEntry::claimScriptShutdown() {
    std::lock_guard lock(mutex);
    if (scriptShutDown || destroyed) {
        return false;
    }
    scriptShutDown = true;
    return true;
}

VorelPluginInstance* PluginEntry::stopEngine() {
    std::unique_lock lock(mutex);
    if (engineShutDown || destroyed) {
        return nullptr;
    }
    engineShutDown = true;
    active = false;
    waitUntilIdle(lock);
    return instance;
}

VorelPluginInstance* PluginEntry::finish() {
    std::unique_lock lock(mutex);
    if (destroyed) {
        return nullptr;
    }
    active = false;
    waitUntilIdle(lock);
    destroyed = true;
    // Only the first finish gets the instance, so it is not destroyed twice.
    return std::exchange(instance, nullptr);
}

void* PluginEntry::takeLibrary() {
    std::lock_guard lock(mutex);
    return std::exchange(library, nullptr);
}

} // namespace Vorel
