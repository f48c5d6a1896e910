/*
 * Fills an anonymous memory file with one colour and shares it with the compositor as a wl_buffer,
 * which the caller then owns.
 */
#include "tests/support/wayland/ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <stdexcept>

namespace TeskTest {

wl_buffer* makeSolidBuffer(wl_shm* shm, int width, int height, uint32_t argb) {
    // Four bytes a pixel: 10 by 5 gives a stride of 40 and 200 bytes, filled as 50 words.
    const int stride = width * 4;
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int fd = memfd_create("tesk-test-buffer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (fd >= 0)
            close(fd);
        throw std::runtime_error("cannot make a shm buffer");
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        throw std::runtime_error("cannot map a shm buffer");
    }
    auto* words = static_cast<uint32_t*>(pixels);
    std::fill(words, words + size / 4, argb);
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated fd when the request was
    // queued, so both can go.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

} // namespace TeskTest
