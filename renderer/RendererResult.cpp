/*
 * Turns result kinds and stages into log text by using the enumerator's value as an index into a
 * name table, so each table must keep its enumeration's order: Swapchain is 2 and finds
 * "swapchain".
 */
#include "renderer/RendererResult.h"

#include <array>

namespace Vorel {
namespace {

template <std::size_t N, class Enum>
const char* nameIn(const std::array<const char*, N>& names, Enum value) {
    // Signed, so a negative value fails the range check instead of wrapping.
    const auto index = static_cast<std::int64_t>(value);
    return index >= 0 && index < static_cast<std::int64_t>(N) ? names[index] : "unknown";
}

} // namespace

const char* renderer_result_kind_name(RendererResultKind kind) {
    static constexpr std::array<const char*, 4> names{"success", "deferred", "retryable failure",
                                                      "fatal failure"};
    return nameIn(names, kind);
}

const char* renderer_stage_name(RendererStage stage) {
    static constexpr std::array<const char*, 10> names{
        "device", "surface",    "swapchain",    "targets",  "pipelines",
        "frames", "submission", "presentation", "recovery", "shutdown"};
    return nameIn(names, stage);
}

} // namespace Vorel
