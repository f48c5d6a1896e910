#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// Diagnostic trace channels, switched on by the --verbose option.
namespace Vorel::Debug {

// One bit per channel; a value of several bits stands for any of them.
enum class Channel : std::uint64_t {
    General = 1,
    Ui = 2,
    Layout = 4,
    Renderer = 8,
    Vulkan = 16,
    Wayland = 32,
    Compositor = 64,
    Scripting = 128,
    Assets = 256,
    Input = 512,
    Text = 1024,
    Animation = 2048,
    Plugin = 4096,
    UiDraw = 8192,
    MouseEvents = 16384,
    UiTrace = 32768,
};

// Parses a comma-separated channel list ("all", "none", names and aliases,
// any case) into the process-wide mask. On an unknown name it returns false
// with a message in `error` and leaves the mask unchanged. Called by main
// before other threads exist.
bool configure_verbose(const std::string& value, std::string& error);

// The canonical channel names in bit order, joined by ",".
std::string available_channels();

bool is_verbose();
bool is_channel_enabled(const Channel& channel);

// Standard output for an enabled channel, else the calling thread's null().
std::ostream& stream(const Channel& channel);

// This thread's discarding stream; never shared, since writes change its
// formatting state.
std::ostream& null();

} // namespace Vorel::Debug
