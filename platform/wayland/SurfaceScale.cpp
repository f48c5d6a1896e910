/*
 * Chooses a surface's scale and stores it in the WaylandClient as an integer buffer scale and a
 * remaining factor. A reported scale, an entered output and a left output each update the client
 * and then run follow(), which judges everything afresh. It takes the report if that lies near the
 * scale expected from the surface's outputs, and otherwise works one out from their sizes. apply()
 * filters out a result already in force, so handle_scale_change() runs only on a change. The state
 * lives in the client; this class has none.
 */
#include "platform/wayland/SurfaceScale.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandDebug.h"

#include "fractional-scale-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>

namespace {

// Guards the divisions in expected() and fallback(): a zero logical size never reaches them.
bool sizesKnown(const WaylandOutputInfo& output) {
    return output.has_mode && output.width > 0 && output.height > 0 && output.logical_width > 0 &&
           output.logical_height > 0;
}

// The highest scale among the outputs, as the compositor's preferred scale
// is, and the output that has it.
template <typename Scale>
std::optional<std::pair<float, const WaylandOutputInfo*>>
highest(const std::vector<const WaylandOutputInfo*>& outputs, Scale scaleOf) {
    std::optional<std::pair<float, const WaylandOutputInfo*>> best;
    for (const WaylandOutputInfo* output : outputs) {
        const std::optional<float> scale = scaleOf(*output);
        // Outputs without a usable scale are skipped, and on a tie the earlier output stays. With
        // none usable the result is empty.
        if (scale && (!best || *scale > best->first)) {
            best = std::make_pair(*scale, output);
        }
    }
    return best;
}

} // namespace

const wp_fractional_scale_v1_listener SurfaceScale::listener = {&SurfaceScale::preferredScale};

const wl_surface_listener SurfaceScale::surfaceListener = {&SurfaceScale::enter,
                                                           &SurfaceScale::leave};

// Above 1 the buffer scale is rounded up, so the remaining factor never exceeds 1: 1.25 becomes 2
// x 0.625, and 2.5 becomes 3 x 0.833. A scale of 1 or less keeps buffer scale 1, so 0.8 becomes 1
// x 0.8.
ScaleSplit SurfaceScale::split(float monitorScale) {
    if (monitorScale <= 1.0f) {
        return {1, monitorScale};
    }
    if (monitorScale <= 2.0f) {
        return {2, monitorScale * 0.5f};
    }
    const int buffer = static_cast<int>(std::ceil(monitorScale));
    return {buffer, monitorScale / static_cast<float>(buffer)};
}

bool SurfaceScale::plausible(double scale) {
    return std::isfinite(scale) && scale > 0.0 && scale <= 8.0;
}

std::optional<float> SurfaceScale::expected(const WaylandOutputInfo& output) {
    if (!sizesKnown(output)) {
        return std::nullopt;
    }
    const float scale = static_cast<float>(output.width) / static_cast<float>(output.logical_width);
    return plausible(scale) ? std::optional<float>(scale) : std::nullopt;
}

// For 2560x1440 pixels on 1707x960 units the ratios are 1.5 in height and 1.4997 in width. Their
// mean times 120 is 179.98, which rounds to 180 and gives exactly 1.5.
std::optional<float> SurfaceScale::fallback(const WaylandOutputInfo& output) {
    if (!sizesKnown(output)) {
        return std::nullopt;
    }
    const float scale =
        (static_cast<float>(output.height) / static_cast<float>(output.logical_height) +
         static_cast<float>(output.width) / static_cast<float>(output.logical_width)) *
        0.5f;
    // Logical sizes are rounded to whole units, so the ratio is slightly off
    // the real scale; a scale of 3 must not come out as 3.002 and a buffer
    // scale of 4. Compositors scale in 120ths.
    const float snapped = std::round(scale * 120.0f) / 120.0f;
    return plausible(snapped) ? std::optional<float>(snapped) : std::nullopt;
}

void SurfaceScale::preferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    auto& client = *static_cast<WaylandClient*>(data);
    // The protocol sends the scale in 120ths, so 180 means 1.5.
    const float reported = static_cast<float>(scale) / 120.0f;
    if (!plausible(reported)) {
        waylandDebug() << "[wayland] Ignoring implausible fractional scale " << reported << "\n";
        return;
    }
    // Kept even if follow() rejects it now, because it is compared again whenever the surface's
    // outputs change.
    client.reportedScale_ = reported;
    follow(client);
}

void SurfaceScale::enter(void* data, wl_surface*, wl_output* output) {
    // A retired or kept surface's window is gone.
    if (data == nullptr) {
        return;
    }
    auto& client = *static_cast<WaylandClient*>(data);
    auto& entered = client.enteredOutputs_;
    // An output is listed once, so that the single removal in leave() needs no counting; a null
    // output only triggers the new evaluation.
    if (output != nullptr && std::find(entered.begin(), entered.end(), output) == entered.end()) {
        entered.push_back(output);
    }
    follow(client);
}

void SurfaceScale::leave(void* data, wl_surface*, wl_output* output) {
    if (data == nullptr) {
        return;
    }
    auto& client = *static_cast<WaylandClient*>(data);
    auto& entered = client.enteredOutputs_;
    // Removing an output that is not listed, or a null one, changes nothing.
    entered.erase(std::remove(entered.begin(), entered.end(), output), entered.end());
    follow(client);
}

void SurfaceScale::follow(WaylandClient& client) {
    if (client.surface_ == nullptr) {
        return;
    }
    if (client.reportedScale_ && reportFits(client, *client.reportedScale_)) {
        applyReported(client, *client.reportedScale_);
    } else {
        applyFallback(client);
    }
}

std::vector<const WaylandOutputInfo*> SurfaceScale::outputsOf(const WaylandClient& client) {
    std::vector<const WaylandOutputInfo*> outputs;
    if (client.xdgToplevel_ == nullptr) {
        if (const WaylandOutputInfo* selected = client.selectedOutputInfo()) {
            outputs.push_back(selected);
        }
        return outputs;
    }
    const auto& entered = client.enteredOutputs_;
    // Going through the client's own list drops entered outputs it has no record of. The results
    // point into that list, so they must not be kept beyond a change to it.
    for (const WaylandOutputInfo& info : client.outputs_) {
        if (std::find(entered.begin(), entered.end(), info.output) != entered.end()) {
            outputs.push_back(&info);
        }
    }
    return outputs;
}

bool SurfaceScale::reportFits(const WaylandClient& client, float reported) {
    const auto expectedScale = highest(outputsOf(client), &SurfaceScale::expected);
    // With no output size to compare against, the report is taken as it is.
    if (!expectedScale) {
        return true;
    }
    const float difference = std::fabs(reported - expectedScale->first);
    if (!client.scaleDetected_ || difference > 0.001f) {
        waylandDebug() << "[wayland] Comparing reported scale " << reported
                       << " with expected scale " << expectedScale->first
                       << " (difference: " << difference << ")\n";
    }
    // The tolerance absorbs the rounding of logical sizes: 1.5 against an expected 1.4997 passes,
    // while 1.0 against 1.5 is refused.
    if (difference > 0.1f) {
        waylandDebug() << "[wayland] Reported scale seems incorrect, will use fallback\n"
                       << "[wayland] Ignoring incorrect fractional scale, will use fallback "
                          "detection\n";
        return false;
    }
    return true;
}

void SurfaceScale::applyReported(WaylandClient& client, float reported) {
    const ScaleSplit result = split(reported);
    if (!apply(client, result)) {
        return;
    }
    waylandDebug() << "[wayland] Fractional scale callback received: monitor_scale=" << reported
                   << "\n"
                   << "[wayland] Applied fractional scale: buffer_scale=" << result.bufferScale
                   << ", fractional_scale=" << result.fractionalScale << "\n";
    client.handle_scale_change();
}

void SurfaceScale::applyFallback(WaylandClient& client) {
    const auto scale = highest(outputsOf(client), &SurfaceScale::fallback);
    // With no report that fits and no usable output, the scale in force stays.
    if (!scale) {
        return;
    }
    const ScaleSplit result = split(scale->first);
    if (!apply(client, result)) {
        return;
    }
    const WaylandOutputInfo& output = *scale->second;
    waylandDebug() << "[wayland] Fallback scale detection: physical=" << output.width << "x"
                   << output.height << ", logical=" << output.logical_width << "x"
                   << output.logical_height << ", calculated scale=" << scale->first << "\n"
                   << "[wayland] Applied fallback scale: buffer_scale=" << result.bufferScale
                   << ", fractional_scale=" << result.fractionalScale << "\n";
    client.handle_scale_change();
}

bool SurfaceScale::apply(WaylandClient& client, ScaleSplit split) {
    // Until a first scale is detected the comparison is skipped, so even a split equal to the
    // client's current values is applied and announced. After that, differences below 0.0001 count
    // as float noise and cause no scale change.
    if (client.scaleDetected_ && split.bufferScale == client.bufferScale_ &&
        std::fabs(split.fractionalScale - client.fractionalScale_) < 0.0001f) {
        return false;
    }
    client.bufferScale_ = split.bufferScale;
    client.fractionalScale_ = split.fractionalScale;
    client.scaleDetected_ = true;
    // The new scale rides on the next presented frame.
    client.awaitingNextFrame_ = true;
    return true;
}
