#pragma once

#include <cstdint>
#include <string>

struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace TeskTest {

// One output of the compositor with its name and logical size, as
// xdg-output reports them (already divided by the output's scale).
class InjectorOutput {
public:
    InjectorOutput(wl_output* output, zxdg_output_manager_v1* manager);
    ~InjectorOutput();
    InjectorOutput(const InjectorOutput&) = delete;
    InjectorOutput& operator=(const InjectorOutput&) = delete;

    wl_output* output() const { return output_; }
    const std::string& name() const { return name_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    static void onLogicalPosition(void*, zxdg_output_v1*, int32_t, int32_t);
    static void onLogicalSize(void*, zxdg_output_v1*, int32_t, int32_t);
    static void onDone(void*, zxdg_output_v1*);
    static void onName(void*, zxdg_output_v1*, const char*);
    static void onDescription(void*, zxdg_output_v1*, const char*);

    wl_output* output_;
    zxdg_output_v1* xdgOutput_;
    std::string name_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

} // namespace TeskTest
