/*
 * Captures a compositor's screen by running grim, decodes the PNG into packed RGB bytes and
 * answers pixel questions from that memory. The two factories differ in the options they hand to
 * the private constructor, which does the capture and the decoding. colourNear() builds on
 * colourAt() and sends its failures through failure(), which sets the flag the destructor reads
 * when it decides whether to delete the file.
 */
#include "tests/support/wayland/Screenshot.h"

#include "tests/support/wayland/ChildProcess.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

namespace TeskTest {

namespace {

constexpr int rgbChannels = 3;

std::string currentTestName() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return "capture";
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised tests have '/' in their names.
    for (char& c : name) {
        // A slash would be taken as a folder separator, so Suite/0 becomes Suite_0.
        if (c == '/')
            c = '_';
    }
    return name;
}

// test-pictures/<Suite>.<Test>-<n>.png, numbered within each test.
std::filesystem::path nextPicturePath() {
    // Lives as long as the process; a name's first lookup inserts 0, so its first capture is
    // number 1.
    static std::map<std::string, int> capturesPerTest;
    const std::string test = currentTestName();
    const int number = ++capturesPerTest[test];
    const auto folder = std::filesystem::current_path() / "test-pictures";
    std::filesystem::create_directories(folder);
    return folder / (test + "-" + std::to_string(number) + ".png");
}

std::string hexColour(uint32_t rgb) {
    // Room for '#', six digits and the terminator; the mask below keeps an alpha byte from needing
    // two more.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
    return text;
}

int channel(uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFFu);
}

// Compares channel by channel, so a difference in one cannot be offset by another: with tolerance
// 2, 0x102030 matches 0x122030 but not 0x132030.
bool coloursNear(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(channel(actual, shift) - channel(expected, shift)) > tolerance)
            return false;
    }
    return true;
}

} // namespace

Screenshot Screenshot::ofOutput(const HeadlessCompositor& compositor,
                                const std::string& outputName) {
    return Screenshot(compositor, {"-o", outputName});
}

Screenshot Screenshot::ofRegion(const HeadlessCompositor& compositor, const CaptureRegion& region) {
    const std::string geometry = std::to_string(region.x) + "," + std::to_string(region.y) + " " +
                                 std::to_string(region.width) + "x" + std::to_string(region.height);
    return Screenshot(compositor, {"-g", geometry});
}

Screenshot::Screenshot(const HeadlessCompositor& compositor,
                       const std::vector<std::string>& grimOptions)
    : file_(nextPicturePath()) {
    // grim's complaints go into the exception through the shell's 2>&1.
    std::vector<std::string> command = {"env",
                                        "XDG_RUNTIME_DIR=" + compositor.runtimeDir(),
                                        "WAYLAND_DISPLAY=" + compositor.displayName(),
                                        "sh",
                                        "-c",
                                        "exec grim \"$@\" 2>&1",
                                        "grim"};
    // The last "grim" above becomes the shell's $0, so what is appended from here on is "$@": the
    // options first, then the output file.
    command.insert(command.end(), grimOptions.begin(), grimOptions.end());
    command.push_back(file_.string());
    const ProcessOutput grim = runProgram(command);
    if (grim.status != 0)
        throw std::runtime_error("grim could not capture the screen (status " +
                                 std::to_string(grim.status) + "): " + grim.out);
    int channels = 0;
    // Asking for three channels makes stb convert whatever the PNG holds to RGB; the file's own
    // count lands in channels and is not used.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load(file_.c_str(), &width_, &height_, &channels, rgbChannels), &stbi_image_free);
    if (!pixels)
        throw std::runtime_error("cannot read " + file_.string() + ": " + stbi_failure_reason());
    rgb_.assign(pixels.get(), pixels.get() + static_cast<size_t>(width_) * height_ * rgbChannels);
}

Screenshot::Screenshot(Screenshot&& other) noexcept
    : file_(std::move(other.file_))
    , width_(other.width_)
    , height_(other.height_)
    , rgb_(std::move(other.rgb_))
    , keep_(other.keep_) {
    // A moved-from path has no promised value; empty tells the other's destructor that it has no
    // file to remove.
    other.file_.clear();
}

Screenshot::~Screenshot() {
    if (!keep_ && !file_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
}

uint32_t Screenshot::colourAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("point (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") lies outside the " + std::to_string(width_) + "x" +
                                std::to_string(height_) + " picture");
    // Rows are packed without padding: in a picture 100 wide, (5, 2) starts at byte (2 * 100 + 5)
    // * 3 = 615.
    const size_t at = (static_cast<size_t>(y) * width_ + x) * rgbChannels;
    return (uint32_t{rgb_[at]} << 16) | (uint32_t{rgb_[at + 1]} << 8) | rgb_[at + 2];
}

::testing::AssertionResult Screenshot::colourNear(int x, int y, uint32_t expected,
                                                  int tolerance) const {
    uint32_t actual = 0;
    // A point outside the picture becomes a failed assertion, which also keeps the picture,
    // instead of an exception.
    try {
        actual = colourAt(x, y);
    } catch (const std::out_of_range& error) {
        return failure(error.what());
    }
    if (coloursNear(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return failure("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                   hexColour(actual) + ", expected " + hexColour(expected) + " within " +
                   std::to_string(tolerance));
}

::testing::AssertionResult Screenshot::failure(const std::string& reason) const {
    keep_ = true;
    return ::testing::AssertionFailure() << reason << "; picture kept at " << file_.string();
}

} // namespace TeskTest
