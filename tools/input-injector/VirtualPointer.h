#pragma once

#include "tools/input-injector/InjectTypes.h"

#include <cstdint>
#include <optional>

struct zwlr_virtual_pointer_v1;

namespace TeskTest {

class InjectorConnection;
class InjectorOutput;

// A pointer device of the compositor's seat, mapped to one output so that
// absolute positions are that output's logical coordinates.
class VirtualPointer {
public:
    VirtualPointer(const InjectorConnection& connection, const InjectorOutput& output);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    // Throws std::out_of_range for a position outside the output.
    void moveTo(int32_t x, int32_t y);
    void moveBy(double dx, double dy);
    void button(PointerButton button, PressAction action);
    // With steps, a wheel turned by that many detents; without, a smooth
    // (continuous) scroll.
    void scroll(ScrollAxis axis, double amount, std::optional<int32_t> steps);

private:
    void sendButton(uint32_t code, uint32_t state);

    zwlr_virtual_pointer_v1* pointer_;
    uint32_t width_;
    uint32_t height_;
};

} // namespace TeskTest
