#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The reference client the demo bar's first frame is set beside: Waybar
// with a clock bar of the demo bar's place and height, configured in a
// private directory that goes with the object.
class ReferenceBar {
public:
    // Nothing when no Waybar is installed (or none at `program`).
    static std::optional<ReferenceBar> find(const std::string& program = "");
    ~ReferenceBar();
    ReferenceBar(ReferenceBar&& other) noexcept;
    ReferenceBar& operator=(ReferenceBar&&) = delete;
    ReferenceBar(const ReferenceBar&) = delete;
    ReferenceBar& operator=(const ReferenceBar&) = delete;

    const std::string& program() const { return program_; }
    std::vector<std::string> arguments() const;

private:
    ReferenceBar(std::string program, std::filesystem::path directory);

    std::string program_;
    std::filesystem::path directory_;
};
