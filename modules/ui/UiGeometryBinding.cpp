/*
 * Lets scripts replace the geometry of a mesh element. The description is read and checked during
 * the call, and the finished geometry moves into the work that hands it to the C function.
 */
#include "modules/ui/MeshGeometry.h"
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiNativeCalls.h"

#include <stdexcept>

namespace Module::UserInterfaceInternal {

void registerUiGeometryBinding(Vorel::Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setGeometry",
        [](uint32_t window, int32_t element, const qjs::Value& description) {
            JSContext* ctx = description.context();
            MeshGeometry geometry;
            // Only std::out_of_range is translated, into a script RangeError; other exceptions
            // pass through unchanged.
            try {
                applyGeometry(ctx, geometry, description.get());
                checkMeshGeometry(geometry);
            } catch (const std::out_of_range& refusal) {
                // The message goes in as an argument, not as the format, so a percent sign in it
                // is printed as it is.
                JS_ThrowRangeError(ctx, "%s", refusal.what());
                throw qjs::exception(ctx);
            }
            return [window, element, geometry = std::move(geometry)]() {
                // The work owns the geometry, so both pointers stay valid throughout the call.
                // Without indices it passes null and a count of 0.
                const int result = uiNative().setMeshGeometry(
                    window, element, geometry.vertices.data(), geometry.vertices.size(),
                    geometry.indices.empty() ? nullptr : geometry.indices.data(),
                    geometry.indices.size());
                // Three outcomes: below 0 is a failure, 0 succeeds with false, and above 0
                // succeeds with true.
                return result < 0 ? elementCallFailure(window, "Element is not a mesh renderable")
                                  : AsyncResult::success(result != 0);
            };
        });
}

} // namespace Module::UserInterfaceInternal
