#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TeskTest {

class HeadlessCompositor;

// A layout rectangle in logical coordinates.
struct CaptureRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A picture of a compositor's screen taken with grim, for pixel checks.
// The PNG is written to test-pictures/<Suite>.<Test>-<n>.png under the
// working directory (ctest runs a suite in its build folder). It is kept
// when a check on it failed, so the developer can look at it, and removed
// otherwise.
class Screenshot {
public:
    static Screenshot ofOutput(const HeadlessCompositor& compositor,
                               const std::string& outputName = "HEADLESS-1");
    static Screenshot ofRegion(const HeadlessCompositor& compositor, const CaptureRegion& region);
    ~Screenshot();
    Screenshot(Screenshot&& other) noexcept;
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;
    Screenshot& operator=(Screenshot&&) = delete;

    // In picture pixels (an output of scale 2 gives twice its logical size).
    int width() const { return width_; }
    int height() const { return height_; }
    const std::filesystem::path& file() const { return file_; }

    // 0xRRGGBB; throws std::out_of_range outside the picture.
    uint32_t colourAt(int x, int y) const;
    // Passes when every channel at (x, y) is within tolerance of the
    // expected colour (0xRRGGBB; an alpha byte is ignored). A failure says
    // what was found and where the picture is kept.
    ::testing::AssertionResult colourNear(int x, int y, uint32_t expected, int tolerance) const;

private:
    Screenshot(const HeadlessCompositor& compositor, const std::vector<std::string>& grimOptions);
    ::testing::AssertionResult failure(const std::string& reason) const;

    std::filesystem::path file_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> rgb_;
    mutable bool keep_ = false;
};

} // namespace TeskTest
