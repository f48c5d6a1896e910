/*
 * Finds an output by trying ever looser comparisons over the whole list, and turns the list into
 * labels and string maps. Each pass of find() looks at every output before the next begins, so a
 * strict match late in the list beats a loose one early in it. Within a pass the first output in
 * list order wins. Nothing is stored between calls.
 */
#include "platform/wayland/OutputDirectory.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>

namespace {

// Containment counts in either direction, so a display text longer than the field matches too. An
// empty field is related to every text.
bool related(const std::string& field, const std::string& display) {
    return field.empty() || field.find(display) != std::string::npos ||
           display.find(field) != std::string::npos;
}

std::optional<std::size_t> firstMatch(const OutputDirectory::Outputs& outputs,
                                      const std::function<bool(const WaylandOutputInfo&)>& matches) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (matches(outputs[i])) {
            return i;
        }
    }
    return std::nullopt;
}

// A leading decimal number as std::stoi reads it: blanks, a sign, digits.
std::optional<int32_t> leadingNumber(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    if (start < text.size() && text[start] == '+') {
        ++start;
    }
    // from_chars takes neither blanks nor a plus sign, which is why they are skipped above. It
    // does take a minus, so "-1" parses here and find() turns it down. "2nd" gives 2, while a
    // number too large for int32_t gives nothing.
    int32_t value = 0;
    const char* first = text.data() + start;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc{} || end == first) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::size_t> OutputDirectory::find(const Outputs& outputs, const std::string& display) {
    if (auto hit = firstMatch(outputs, [&](const auto& o) { return o.name == display; })) {
        return hit;
    }
    if (auto hit = firstMatch(outputs, [&](const auto& o) { return o.description == display; })) {
        return hit;
    }
    // Reached with an empty text only when no output has an empty name or description, as the
    // exact passes would have returned that one.
    if (display.empty()) {
        return outputs.empty() ? std::nullopt : std::optional<std::size_t>(0);
    }
    if (auto hit = firstMatch(outputs, [&](const auto& o) { return related(o.name, display); })) {
        return hit;
    }
    if (auto hit = firstMatch(outputs, [&](const auto& o) { return related(o.description, display); })) {
        return hit;
    }
    // The index is the last resort, so names come before it: with outputs "DP-1" and "DP-2", the
    // text "1" is contained in "DP-1" and gives index 0, not 1.
    const auto index = leadingNumber(display);
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= outputs.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*index);
}

std::vector<std::string> OutputDirectory::labels(const Outputs& outputs) {
    std::vector<std::string> labels;
    for (const auto& output : outputs) {
        // Starts with the name, so a label handed back to find() matches its output by
        // containment, unless an earlier pass or an earlier output matches it too.
        std::string label = output.name;
        if (!output.description.empty() && output.description != output.name) {
            label += " (" + output.description + ")";
        }
        labels.push_back(label);
    }
    return labels;
}

std::vector<std::map<std::string, std::string>> OutputDirectory::properties(const Outputs& outputs) {
    std::vector<std::map<std::string, std::string>> maps;
    for (const auto& o : outputs) {
        // These two keys are present even when their values are empty; "name" carries the
        // description, and the output's name goes under "display".
        std::map<std::string, std::string> map{{"display", o.name}, {"name", o.description}};
        const auto put = [&map](const char* key, bool present, const std::string& value) {
            if (present) {
                map[key] = value;
            }
        };
        put("make", !o.make.empty(), o.make);
        put("model", !o.model.empty(), o.model);
        put("physical_width_mm", o.physical_width_mm > 0, std::to_string(o.physical_width_mm));
        put("physical_height_mm", o.physical_height_mm > 0, std::to_string(o.physical_height_mm));
        put("subpixel_layout", o.subpixel > 0, std::to_string(o.subpixel));
        put("transform", o.transform != 0, std::to_string(o.transform));
        put("width", o.width > 0, std::to_string(o.width));
        put("height", o.height > 0, std::to_string(o.height));
        // Stays in millihertz as the mode event gives it, so 60 Hz is reported as "60000".
        put("refresh_rate", o.refresh_mhz > 0, std::to_string(o.refresh_mhz));
        put("mode_flags", o.mode_flags != 0, std::to_string(o.mode_flags));
        put("scale_factor", o.scale > 1, std::to_string(o.scale));
        // Zero is a real coordinate, so a flag decides here and not the value.
        put("logical_x", o.has_geometry, std::to_string(o.logical_x));
        put("logical_y", o.has_geometry, std::to_string(o.logical_y));
        put("logical_width", o.logical_width > 0, std::to_string(o.logical_width));
        put("logical_height", o.logical_height > 0, std::to_string(o.logical_height));
        maps.push_back(std::move(map));
    }
    return maps;
}
