/*
 * Keeps card files and a scanout folder in a fresh temporary directory and builds the paths of the
 * files in it. Descriptors from open stay owned by the object, which closes them before it removes
 * the directory, so callers must not close them.
 */
#include "tests/support/vulkan/EmulatedCards.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace TeskTest {
namespace {

std::filesystem::path newTemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tesk-cards-XXXXXX").string();
    // mkdtemp replaces the six X's inside the string itself, so `pattern` then holds the real
    // path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a directory for emulated cards");
    return pattern;
}

} // namespace

EmulatedCards::EmulatedCards()
    : directory_(newTemporaryDirectory())
    , scanout_(directory_ / "scanout") {
    std::filesystem::create_directory(scanout_);
}

EmulatedCards::~EmulatedCards() {
    for (int descriptor : descriptors_)
        ::close(descriptor);
    // With an error code remove_all does not throw on a file system error, which in a destructor
    // would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

void EmulatedCards::write(const std::string& card, const std::string& description) const {
    std::ofstream(path(card), std::ios::trunc) << description;
}

std::filesystem::path EmulatedCards::path(const std::string& card) const {
    return directory_ / card;
}

int EmulatedCards::open(const std::string& card) {
    const int descriptor = ::open(path(card).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0)
        descriptors_.push_back(descriptor);
    return descriptor;
}

// Card "card0" with connector 3 gives "card0-3.ppm" in the scanout folder.
std::filesystem::path EmulatedCards::picture(const std::string& card, uint32_t connector) const {
    return scanout_ / (card + "-" + std::to_string(connector) + ".ppm");
}

std::filesystem::path EmulatedCards::state(const std::string& card, uint32_t connector) const {
    return scanout_ / (card + "-" + std::to_string(connector) + ".state");
}

} // namespace TeskTest
