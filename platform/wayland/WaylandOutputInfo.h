/*
 * Holds the handles and reported properties of one output as plain data; copying a record copies
 * the two protocol pointers, not the objects behind them.
 */
#pragma once

#include <cstdint>
#include <string>

struct wl_output;
struct zxdg_output_v1;

// What the compositor told about one bound output.
struct WaylandOutputInfo {
    uint32_t global_name = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg_output = nullptr;
    std::string name;
    std::string description;
    int32_t physical_width_mm = 0;
    int32_t physical_height_mm = 0;
    std::string make;
    std::string model;
    int32_t subpixel = 0;
    int32_t transform = 0;
    // Of the current mode only.
    int32_t width = 0;
    int32_t height = 0;
    // In millihertz: 60000 is 60 Hz.
    int32_t refresh_mhz = 0;
    uint32_t mode_flags = 0;
    // Starts at 1, not 0: an output drawn without scaling.
    int32_t scale = 1;
    int32_t logical_x = 0;
    int32_t logical_y = 0;
    int32_t logical_width = 0;
    int32_t logical_height = 0;
    bool has_mode = false;
    bool has_geometry = false;
};
