#pragma once

#include <cstdint>

struct wl_buffer;
struct wl_shm;

namespace TeskTest {

// A shm buffer of one colour (0xAARRGGBB); throws std::runtime_error.
wl_buffer* makeSolidBuffer(wl_shm* shm, int width, int height, uint32_t argb);

} // namespace TeskTest
