/*
 * C entry points for the engine's run state and version. The run-state calls look the engine up in
 * the global services each time and tolerate its absence; with an engine, states are converted
 * between public and internal values. The version calls read constants and work without an engine.
 */
#include "app/CApiGuard.h"
#include "app/Engine.h"
#include "app/RunState.h"
#include "app/TeskGlobal.h"
#include "app/Version.h"
#include "app/VersionConstraint.h"
#include "app/tesk_engine.h"

namespace {

Vorel::Engine* engine() {
    return TeskGlobal::services().engine;
}

} // namespace

int32_t tesk_engine_set_run_state(int32_t state) {
    auto* live = engine();
    if (!live) {
        return Vorel::Engine::Running;
    }
    live->state = Tesk::publicToInternalRunState(state);
    // Converted back from the stored state, so the caller sees what was kept rather than its own
    // argument.
    return Tesk::internalToPublicRunState(live->state);
}

int32_t tesk_engine_get_run_state(void) {
    const auto* live = engine();
    return live ? Tesk::internalToPublicRunState(live->state) : Vorel::Engine::Running;
}

void tesk_engine_quit(void) {
    // Only marks the state; without an engine the request is dropped.
    if (auto* live = engine()) {
        live->state = Vorel::Engine::QuitRequested;
    }
}

int32_t tesk_engine_get_version_major(void) {
    return Tesk::Version::engineMajor;
}
int32_t tesk_engine_get_version_minor(void) {
    return Tesk::Version::engineMinor;
}
int32_t tesk_engine_get_version_patch(void) {
    return Tesk::Version::enginePatch;
}
const char* tesk_engine_get_version_semver(void) {
    return Tesk::Version::engine.data();
}
int32_t tesk_engine_get_version_build(void) {
    return Tesk::Version::engineBuild;
}
const char* tesk_engine_get_version_git_commit(void) {
    return Tesk::Version::gitRevision.data();
}
int32_t tesk_engine_get_version_git_dirty(void) {
    return Tesk::Version::gitDirty ? 1 : 0;
}

int32_t tesk_engine_validate_version(const char* constraint) {
    // Null gives the same 0 as a constraint the engine version does not satisfy.
    if (!constraint) {
        return 0;
    }
    return Tesk::guardCApi(0, [&] {
        const Tesk::VersionNumber engineVersion{
            Tesk::Version::engineMajor, Tesk::Version::engineMinor, Tesk::Version::enginePatch};
        return Tesk::satisfiesVersionConstraint(engineVersion, constraint) ? 1 : 0;
    });
}
