// The image kernels at 1920 x 1080 and 3840 x 2160 on two pictures, beside
// libvips on one thread (bilinear affine, integer gaussblur of the box blur's
// variance) and ImageMagick with one thread. Each of our kernels runs
// synchronously on the process thread, so its time is the call's stall there
// (the texture upload comes on top). The CPU column counts every thread of
// the process (libvips works in a thread of its own), which a loaded machine
// disturbs less than the wall clock. Fidelity counters: psnr_db against
// libvips (inf: byte-identical) and identical (1 when the libvips output
// equals ours byte for byte).
#include "images/BoxBlur.h"
#include "images/ImageEncoder.h"
#include "images/PerceptualHash.h"
#include "images/Resize.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Pixels = std::vector<std::uint8_t>;

// Four bytes per pixel, red, green, blue, alpha, in rows from the top with no padding, so pixels
// holds width * height * 4 bytes. Our kernels, libvips and the raw file for convert all take this
// layout as it stands.
struct Picture {
    std::string name;
    int width;
    int height;
    Pixels pixels;
};

// Clamps before the cast, because converting a double outside the range of uint8_t is undefined.
// The fraction is cut off, not rounded: 187.9 gives 187.
std::uint8_t byteOf(double v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// Sums of sines at several scales: smooth everywhere, detailed at every size.
Picture plasma(int width, int height) {
    // The cast on width makes the whole product a size_t, so it is not computed in int.
    Picture p{"plasma", width, height, Pixels(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = x / 97.0, v = y / 61.0;
            // Four full sines and one at 0.4 keep a within -4.4 to 4.4.
            const double a = std::sin(u) + std::sin(v * 1.3) + std::sin((u + v) * 0.7) +
                             std::sin(std::hypot(u - 9, v - 7) * 1.9) + std::sin(u * 7.1 + v * 5.3) * 0.4;
            std::uint8_t* q = &p.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Red can reach 128 + 60 * 4.4 = 392 or fall to -136, so it relies on byteOf and
            // saturates into flat spots. Green and blue pass a through another sine or cosine and
            // stay between 68 and 188.
            q[0] = byteOf(128 + 60 * a);
            q[1] = byteOf(128 + 60 * std::sin(a * 2.1));
            q[2] = byteOf(128 + 60 * std::cos(a * 1.7));
            q[3] = 255;
        }
    return p;
}

// Flat panels with borders, rows of text-like strokes and a soft gradient.
Picture userInterface(int width, int height) {
    Picture p{"ui", width, height, Pixels(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* q = &p.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Panels of 480 x 270 keep their pixel size at both resolutions: 1920 x 1080 holds 4 x
            // 4 of them, 3840 x 2160 holds 8 x 8.
            const int cellX = x % 480, cellY = y % 270;
            const bool border = cellX < 2 || cellY < 2;
            // Bands of 14 rows alternate between text and gap: cellY 56 to 69 gives 4, which is
            // even, so text; 70 to 83 gives 5, a gap. The stroke test uses x and y of the whole
            // picture, so panels differ from each other, and it lights 6 of every 11 neighbouring
            // columns.
            const bool text = cellY > 40 && cellY < 200 && (cellY / 14) % 2 == 0 && cellX > 30 &&
                              cellX < 420 && ((x * 7 + (y / 14) * 13) % 11) < 6;
            // Integer division turns the gradient into steps from 30 to 69. At height 1080 the
            // shade rises by one every 27 rows. The largest value below is 69 + 20 = 89, so the
            // additions cannot wrap.
            const std::uint8_t shade = static_cast<std::uint8_t>(30 + 40 * y / height);
            q[0] = border ? 90 : text ? 230 : shade;
            q[1] = border ? 90 : text ? 230 : static_cast<std::uint8_t>(shade + 8);
            q[2] = border ? 110 : text ? 235 : static_cast<std::uint8_t>(shade + 20);
            // The lower right 79 x 69 pixels of each panel are the only translucent ones in either
            // picture; plasma is opaque throughout.
            q[3] = (cellX > 400 && cellY > 200) ? 160 : 255;
        }
    return p;
}

// Builds a picture on first request and keeps it until the program exits, so repeated runs of a
// benchmark body reuse it. The reference stays valid when other pictures are added, because
// std::map does not move its elements. There is no lock: call it from one thread.
const Picture& picture(const std::string& name, int width) {
    static std::map<std::pair<std::string, int>, Picture> made;
    const auto key = std::make_pair(name, width);
    auto found = made.find(key);
    if (found == made.end()) {
        // Width alone is enough in the key, since the height follows from it: 1920 * 9 / 16 =
        // 1080. A name other than "plasma" gets the interface picture.
        const int height = width * 9 / 16;
        found = made.emplace(key, name == "plasma" ? plasma(width, height)
                                                   : userInterface(width, height))
                    .first;
    }
    return found->second;
}

// Takes the mean squared difference over all bytes, alpha included. If every byte is off by 1 the
// mean is 1 and the result is 10 * log10(65025), about 48.1 dB. Buffers of different size give 0,
// and equal ones return early, before the division by a zero mean.
double psnr(const Pixels& a, const Pixels& b) {
    if (a.size() != b.size())
        return 0;
    double squared = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        squared += d * d;
    }
    if (squared == 0)
        return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 / (squared / static_cast<double>(a.size())));
}

// --- libvips ---

void startVips() {
    // The static local runs the setup once, on the first call, and later calls do nothing. Every
    // benchmark body calls this before it touches libvips.
    static const bool started = [] {
        if (VIPS_INIT("images_bench"))
            std::abort();
        vips_concurrency_set(1);
        // With no room in the operation cache, an iteration cannot be answered with the result of
        // an earlier one.
        vips_cache_set_max(0);
        return true;
    }();
    (void)started;
}

// libvips does not copy this memory; the image refers to p.pixels, so the Picture must outlive it.
// The caller owns the returned reference and has to unref it.
VipsImage* vipsOf(const Picture& p) {
    return vips_image_new_from_memory(p.pixels.data(), p.pixels.size(), p.width, p.height, 4,
                                      VIPS_FORMAT_UCHAR);
}

// libvips evaluates lazily, so the pixel work of a resize or blur happens in this write, not when
// the operation is created. The buffer comes from GLib's allocator, hence g_free after the copy.
// That copy counts towards the libvips time.
Pixels vipsPixels(VipsImage* image) {
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(image, &size);
    if (!memory)
        std::abort();
    Pixels out(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + size);
    g_free(memory);
    return out;
}

// Bilinear affine whose sample positions are ours: (x + 0.5) / scale - 0.5.
Pixels vipsResize(const Picture& p, int width, int height) {
    VipsImage* in = vipsOf(p);
    VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
    const double sx = static_cast<double>(width) / p.width;
    const double sy = static_cast<double>(height) / p.height;
    // Fixes the output to exactly width x height from the origin. A size that differed from ours
    // by one pixel would make psnr return 0.
    VipsArrayInt* area = vips_array_int_newv(4, 0, 0, width, height);
    VipsImage* out = nullptr;
    // An output pixel X reads the input at (X - odx) / sx. For a half size, odx is -0.25 and pixel
    // 0 reads at 0.5, midway between the first two inputs. For a double size, odx is 0.5 and pixel
    // 0 reads at -0.25, outside the picture, which is why the edge pixels are extended by copying.
    if (vips_affine(in, &out, sx, 0.0, 0.0, sy, "interpolate", bilinear, "oarea", area, "odx",
                    0.5 * sx - 0.5, "ody", 0.5 * sy - 0.5, "extend", VIPS_EXTEND_COPY, nullptr))
        std::abort();
    Pixels pixels = vipsPixels(out);
    // The pixels are already copied out, so every reference taken here can go. This runs once per
    // iteration, and a missed unref would add up over the loop.
    g_object_unref(out);
    vips_area_unref(VIPS_AREA(area));
    g_object_unref(bilinear);
    g_object_unref(in);
    return pixels;
}

// A box of k = 2 * radius + 1 pixels has variance (k * k - 1) / 12, and the variances of
// successive passes add. Radius 8 with 2 passes: k = 17, 2 * 288 / 12 = 48, sigma about 6.93.
double sigmaOf(int radius, int passes) {
    const double k = 2.0 * radius + 1;
    return std::sqrt(passes * (k * k - 1) / 12);
}

Pixels vipsBlur(const Picture& p, int radius, int passes) {
    VipsImage* in = vipsOf(p);
    VipsImage* out = nullptr;
    if (vips_gaussblur(in, &out, sigmaOf(radius, passes), "precision", VIPS_PRECISION_INTEGER,
                       nullptr))
        std::abort();
    Pixels pixels = vipsPixels(out);
    g_object_unref(out);
    g_object_unref(in);
    return pixels;
}

// Returns the encoded length and drops the data. Any format other than "png" is saved as JPEG, at
// quality 90 like the value passed to our encoder.
std::size_t vipsSave(const Picture& p, const char* format) {
    VipsImage* in = vipsOf(p);
    void* buffer = nullptr;
    std::size_t length = 0;
    const int failed = std::string(format) == "png"
                           ? vips_pngsave_buffer(in, &buffer, &length, nullptr)
                           : vips_jpegsave_buffer(in, &buffer, &length, "Q", 90, nullptr);
    if (failed)
        std::abort();
    g_free(buffer);
    g_object_unref(in);
    return length;
}

// --- ImageMagick, one thread, through its command line ---

// Seconds of one run of `operation` on the raw picture, less a run that only
// reads it.
double magickSeconds(const Picture& p, const std::string& operation) {
    // The process id keeps two benchmark processes running at once from overwriting each other's
    // file.
    const std::string file = "/tmp/images_bench_" + std::to_string(getpid()) + ".rgba";
    {
        // The enclosing block closes the stream, and so flushes it, before convert opens the file.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(p.pixels.data()),
                  static_cast<std::streamsize>(p.pixels.size()));
    }
    // Raw RGBA has no header, so size and depth must be given. The leading assignment sets the
    // thread limit for this one command through the shell.
    const std::string read = "MAGICK_THREAD_LIMIT=1 /usr/bin/convert -size " +
                             std::to_string(p.width) + "x" + std::to_string(p.height) +
                             " -depth 8 rgba:" + file + " ";
    const auto timed = [](const std::string& command) {
        const auto start = std::chrono::steady_clock::now();
        // A failed command would leave a meaningless time, so it ends the program instead.
        if (std::system(command.c_str()) != 0)
            std::abort();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Both runs discard their output through null:, so the difference removes process start and
    // file reading. With 0.30 s and 0.12 s the operation took 0.18 s. Noise can make the base run
    // the longer one, hence the floor at 0.
    const double total = timed(read + operation + " null:");
    const double base = timed(read + "null:");
    std::remove(file.c_str());
    return std::max(total - base, 0.0);
}

// --- registration ---

struct Case {
    std::string picture;
    int width;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const int width : {1920, 3840})
        for (const char* name : {"plasma", "ui"})
            all.push_back({name, width});
    return all;
}

std::string label(const Case& c) {
    return c.picture + "/" + std::to_string(c.width);
}

void registerResize(const Case& c, const char* factorName, double factor) {
    // A lambda called inside the benchmark bodies, so registration itself builds no picture. For
    // 1920 x 1080, a factor of 0.5 gives 960 x 540 and two thirds gives 1280 x 720; neither side
    // can drop below 1.
    const auto size = [c, factor] {
        const Picture& p = picture(c.picture, c.width);
        return std::make_pair(std::max(1, static_cast<int>(p.width * factor)),
                              std::max(1, static_cast<int>(p.height * factor)));
    };
    benchmark::RegisterBenchmark(("resize_" + std::string(factorName) + "/ours/" + label(c)).c_str(),
                                 [c, size](benchmark::State& state) {
        const Picture& p = picture(c.picture, c.width);
        const auto [w, h] = size();
        // Allocated once outside the loop, so our time has no output allocation, while vipsResize
        // makes a fresh result on every iteration.
        Pixels out(static_cast<std::size_t>(w) * h * 4);
        for (auto _ : state) {
            Vorel::resizeBilinear({p.pixels.data(), p.width, p.height}, out, w, h);
            benchmark::DoNotOptimize(out.data());
        }
        // The comparison runs after the timed loop, on the output left by the last iteration.
        startVips();
        const Pixels theirs = vipsResize(p, w, h);
        state.counters["psnr_db"] = psnr(out, theirs);
        state.counters["identical"] = out == theirs ? 1 : 0;
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("resize_" + std::string(factorName) + "/libvips/" + label(c)).c_str(),
                                 [c, size](benchmark::State& state) {
        startVips();
        const Picture& p = picture(c.picture, c.width);
        const auto [w, h] = size();
        for (auto _ : state)
            benchmark::DoNotOptimize(vipsResize(p, w, h));
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

void registerBlur(const Case& c, int radius, int passes) {
    const std::string name = "blur_r" + std::to_string(radius) + "_p" + std::to_string(passes);
    benchmark::RegisterBenchmark((name + "/ours/" + label(c)).c_str(),
                                 [c, radius, passes](benchmark::State& state) {
        const Picture& p = picture(c.picture, c.width);
        Pixels work;
        for (auto _ : state) {
            // boxBlur works in place, so without a fresh copy each iteration would blur the
            // previous result further. The copy is kept off the clock, and work ends up holding
            // one blur of the original for psnr below.
            state.PauseTiming();
            work = p.pixels;
            state.ResumeTiming();
            Vorel::boxBlur(work, p.width, p.height, radius, passes);
            benchmark::DoNotOptimize(work.data());
        }
        startVips();
        state.counters["psnr_db"] = psnr(work, vipsBlur(p, radius, passes));
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark((name + "/libvips/" + label(c)).c_str(),
                                 [c, radius, passes](benchmark::State& state) {
        startVips();
        const Picture& p = picture(c.picture, c.width);
        for (auto _ : state)
            benchmark::DoNotOptimize(vipsBlur(p, radius, passes));
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark((name + "/imagemagick/" + label(c)).c_str(),
                                 [c, radius, passes](benchmark::State& state) {
        const Picture& p = picture(c.picture, c.width);
        // A radius of 0 lets ImageMagick derive the kernel size from sigma; radius 8 with 2 passes
        // gives "-blur 0x6.928203".
        const std::string blur = "-blur 0x" + std::to_string(sigmaOf(radius, passes));
        // The time is reported by hand because the wall clock would also include writing the file
        // and the base run. One iteration already starts convert twice.
        for (auto _ : state)
            state.SetIterationTime(magickSeconds(p, blur));
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

void registerEncoders(const Case& c) {
    // The lambda captures only the pointer, which is fine for string literals, as they live as
    // long as the program.
    for (const char* format : {"png", "jpg", "bmp", "tga"}) {
        benchmark::RegisterBenchmark(("encode_" + std::string(format) + "/ours/" + label(c)).c_str(),
                                     [c, format](benchmark::State& state) {
            const Picture& p = picture(c.picture, c.width);
            std::size_t size = 0;
            for (auto _ : state)
                size = Vorel::encodeImage({p.pixels.data(), p.width, p.height}, format, 90)->size();
            state.counters["bytes"] = static_cast<double>(size);
        })->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    }
    // Just the two formats vipsSave can tell apart; "bmp" here would time a JPEG.
    for (const char* format : {"png", "jpg"}) {
        benchmark::RegisterBenchmark(("encode_" + std::string(format) + "/libvips/" + label(c)).c_str(),
                                     [c, format](benchmark::State& state) {
            startVips();
            const Picture& p = picture(c.picture, c.width);
            std::size_t size = 0;
            for (auto _ : state)
                size = vipsSave(p, format);
            state.counters["bytes"] = static_cast<double>(size);
        })->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    }
}

void registerHash(const Case& c) {
    benchmark::RegisterBenchmark(("phash/ours/" + label(c)).c_str(), [c](benchmark::State& state) {
        const Picture& p = picture(c.picture, c.width);
        for (auto _ : state)
            benchmark::DoNotOptimize(Vorel::phash({p.pixels.data(), p.width, p.height}));
    })->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
}

// Runs during static initialisation, so the benchmarks are registered before main starts. Each
// case adds 6 resize, 9 blur, 6 encoder and 1 hash benchmark, 88 over the four cases.
const bool registered = [] {
    for (const Case& c : cases()) {
        registerResize(c, "half", 0.5);
        registerResize(c, "double", 2.0);
        registerResize(c, "two_thirds", 2.0 / 3.0);
        registerBlur(c, 2, 1);
        registerBlur(c, 8, 2);
        registerBlur(c, 40, 2);
        registerEncoders(c);
        registerHash(c);
    }
    return true;
}();

} // namespace
