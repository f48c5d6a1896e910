#include "platform/wayland/SurfaceScale.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandDebug.h"

#include "fractional-scale-v1-client-protocol.h"

#include <cmath>

namespace {

bool sizesKnown(const WaylandOutputInfo& output) {
    return output.has_mode && output.width > 0 && output.height > 0 && output.logical_width > 0 &&
           output.logical_height > 0;
}

} // namespace

const wp_fractional_scale_v1_listener SurfaceScale::listener = {&SurfaceScale::preferredScale};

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
    const float reported = static_cast<float>(scale) / 120.0f;
    if (!plausible(reported)) {
        waylandDebug() << "[wayland] Ignoring implausible fractional scale " << reported << "\n";
        return;
    }
    const WaylandOutputInfo* output = client.selectedOutputInfo();
    const auto expectedScale = output == nullptr ? std::nullopt : expected(*output);
    if (expectedScale) {
        const float difference = std::fabs(reported - *expectedScale);
        if (!client.scaleDetected_ || difference > 0.001f) {
            waylandDebug() << "[wayland] Comparing reported scale " << reported
                           << " with expected scale " << *expectedScale
                           << " (difference: " << difference << ")\n";
        }
        if (difference > 0.1f) {
            waylandDebug() << "[wayland] Reported scale seems incorrect, will use fallback\n"
                           << "[wayland] Ignoring incorrect fractional scale, will use fallback "
                              "detection\n";
            return;
        }
    }
    const ScaleSplit result = split(reported);
    if (client.scaleDetected_ && result.bufferScale == client.bufferScale_ &&
        std::fabs(result.fractionalScale - client.fractionalScale_) < 0.0001f) {
        return;
    }
    client.awaitingNextFrame_ = true;
    waylandDebug() << "[wayland] Fractional scale callback received: monitor_scale=" << reported
                   << "\n";
    apply(client, result);
    waylandDebug() << "[wayland] Applied fractional scale: buffer_scale=" << result.bufferScale
                   << ", fractional_scale=" << result.fractionalScale << "\n";
    client.handle_scale_change();
}

void SurfaceScale::detectFallback(WaylandClient& client) {
    const WaylandOutputInfo* output = client.selectedOutputInfo();
    const auto scale = output == nullptr ? std::nullopt : fallback(*output);
    if (!scale) {
        return;
    }
    waylandDebug() << "[wayland] Fallback scale detection: physical=" << output->width << "x"
                   << output->height << ", logical=" << output->logical_width << "x"
                   << output->logical_height << ", calculated scale=" << *scale << "\n";
    const ScaleSplit result = split(*scale);
    apply(client, result);
    waylandDebug() << "[wayland] Applied fallback scale: buffer_scale=" << result.bufferScale
                   << ", fractional_scale=" << result.fractionalScale << "\n";
    client.handle_scale_change();
}

void SurfaceScale::apply(WaylandClient& client, ScaleSplit split) {
    client.bufferScale_ = split.bufferScale;
    client.fractionalScale_ = split.fractionalScale;
    client.scaleDetected_ = true;
}
