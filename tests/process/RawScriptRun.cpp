#include "RawScriptRun.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

// As long as a test may take on a loaded machine; a frame comes long before.
constexpr auto pictureBound = std::chrono::seconds(60);
// The layer writes a picture only with a frame, which nothing announces.
constexpr auto pictureRecheck = std::chrono::milliseconds(20);

} // namespace

RawScriptRun::RawScriptRun(const AssetDirectory::Files& files,
                           const std::string& displayAcquisition)
    : assets_(files) {
    // The layer is set up before the process starts, which is why process_ is an optional filled
    // last.
    layer_.setDisplayAcquisition(displayAcquisition);
    layer_.cards();
    process_.emplace(TESK_EXECUTABLE,
                     std::vector<std::string>{"-m", assets_.path().string(), "--verbose", "comp"});
}

bool RawScriptRun::waitForRow(const std::string& text) {
    // The bracket closes the tag before a message, so `text` has to be the whole message, not just
    // its end.
    return process_->waitForLineMatching(
        [&](std::string_view line) { return line.ends_with("] " + text); });
}

std::optional<TeskTest::ScanoutPicture>
RawScriptRun::waitForScanout(std::uint32_t connector,
                             const std::function<bool(const TeskTest::ScanoutPicture&)>& wanted) {
    const std::filesystem::path path = layer_.cards().picture("card0", connector);
    const auto bound = std::chrono::steady_clock::now() + pictureBound;
    while (std::chrono::steady_clock::now() < bound) {
        if (auto picture = TeskTest::ScanoutPicture::read(path)) {
            if (wanted(*picture)) {
                return picture;
            }
            std::filesystem::remove(path);
        }
        std::this_thread::sleep_for(pictureRecheck);
    }
    return std::nullopt;
}

void RawScriptRun::switchVtAwayAndBack() {
    process_->command("vt-switch 2");
    // Switching back before VT 2 is active could leave nothing suspended, so the state is polled
    // first; once the bound has passed, the switch back is sent regardless.
    const auto switched = [&] {
        for (const std::string& line : process_->command("state")) {
            if (line.starts_with("vt active=2")) {
                return true;
            }
        }
        return false;
    };
    const auto bound = std::chrono::steady_clock::now() + pictureBound;
    while (!switched() && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(pictureRecheck);
    }
    process_->command("vt-switch 1");
}

int RawScriptRun::endWith(int signal) {
    process_->signal(signal);
    return process_->finish();
}

std::string RawScriptRun::outputText() const {
    std::string text;
    for (const std::string& line : process_->output()) {
        text.append(line).append("\n");
    }
    return text;
}
