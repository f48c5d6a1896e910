// Outputs come and go under bound clients without crashes or leaked
// descriptors in the compositor.
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gtest/gtest.h>
#include <wayland-client.h>

#include <filesystem>
#include <map>
#include <stdexcept>

namespace TeskTest {
namespace {

// A client that binds every output announced and lets go of removed ones.
class OutputBinder {
public:
    OutputBinder() {
        display_ = wl_display_connect(nullptr);
        if (!display_)
            throw std::runtime_error("cannot connect");
        static const wl_registry_listener listener{onGlobal, onGlobalRemove};
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &listener, this);
        wl_display_roundtrip(display_);
    }
    ~OutputBinder() {
        for (auto& [name, output] : outputs_)
            wl_output_release(output);
        wl_registry_destroy(registry_);
        wl_display_disconnect(display_);
    }
    OutputBinder(const OutputBinder&) = delete;
    OutputBinder& operator=(const OutputBinder&) = delete;

    bool roundtrip() { return wl_display_roundtrip(display_) >= 0; }
    size_t outputs() const { return outputs_.size(); }

private:
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version) {
        if (std::string(interface) == wl_output_interface.name)
            static_cast<OutputBinder*>(data)->outputs_[name] = static_cast<wl_output*>(
                wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
    }
    static void onGlobalRemove(void* data, wl_registry*, uint32_t name) {
        auto& outputs = static_cast<OutputBinder*>(data)->outputs_;
        const auto found = outputs.find(name);
        if (found != outputs.end()) {
            wl_output_release(found->second);
            outputs.erase(found);
        }
    }

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::map<uint32_t, wl_output*> outputs_;
};

size_t openDescriptors(pid_t pid) {
    const auto dir = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                             std::filesystem::directory_iterator{}));
}

TEST(OutputCyclesTest, HundredAddScaleRemoveCyclesWithTwoClientsBound) {
    HeadlessCompositor compositor;
    compositor.exportEnvironment();
    auto& control = compositor.control();
    OutputBinder first;
    OutputBinder second;
    TestToplevel window;
    window.fillWithShm(0xff204060);
    // The clients keep up with every cycle, as live clients do, and bind
    // each new output before it goes. The output is small and beside the
    // first, so a cycle renders little.
    const auto cycle = [&](int i) {
        const std::string name = control.run("output add 320x240 position 1280 0").text("name");
        control.run("output set " + name + (i % 2 ? " scale 1.5" : " scale 2"));
        EXPECT_TRUE(first.roundtrip() && second.roundtrip()) << "cycle " << i;
        EXPECT_EQ(first.outputs(), 2u);
        control.run("output remove " + name);
        EXPECT_TRUE(first.roundtrip() && second.roundtrip()) << "cycle " << i;
    };
    // One cycle first, so that whatever is made once (a renderer's cache)
    // is counted on both sides.
    cycle(0);
    const size_t before = openDescriptors(compositor.pid());
    for (int i = 1; i <= 100 && !HasFailure(); ++i)
        cycle(i);
    window.roundtrip();
    EXPECT_EQ(first.outputs(), 1u);
    EXPECT_EQ(second.outputs(), 1u);
    EXPECT_EQ(control.run("outputs").words(), std::vector<std::string>{"HEADLESS-1"});
    EXPECT_EQ(openDescriptors(compositor.pid()), before);
}

} // namespace
} // namespace TeskTest
