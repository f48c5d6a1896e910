/*
 * Prepares what a raw session test needs: fake consoles, the layer's acquisition rule, a card with
 * one HDMI display and a wake descriptor. The helpers then bring a session to a chosen state
 * through its private members, skipping the public calls that would normally lead there.
 */
#include "RawSessionFixture.h"

#include "tests/support/raw/PrivateDevices.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <xf86drm.h>

#include <filesystem>
#include <iterator>

namespace TeskTest {

const char* const RawSessionFixture::hdmiCard = R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 1920x1080@60 preferred
  vulkan-mode 1920x1080@60000
)";

RawSessionFixture::RawSessionFixture(const std::string& displayAcquisition) {
    requireFakeConsoles();
    layer_.setDisplayAcquisition(displayAcquisition);
    writeDeviceFile("dri/card0", hdmiCard);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

RawSessionFixture::~RawSessionFixture() {
    close(wake_);
}

Tesk::RawSession::Impl& RawSessionFixture::state(Tesk::RawSession& session) {
    return Tesk::RawSessionAccess::state(session);
}

void RawSessionFixture::takeVt(Tesk::RawSession& session) {
    std::string error;
    ASSERT_TRUE(state(session).setupVt(error)) << error;
}

void RawSessionFixture::giveCard(Tesk::RawSession& session) {
    std::string error;
    auto card = Tesk::RawCard::open(VK_NULL_HANDLE, "/dev/dri/card0", error);
    ASSERT_NE(card, nullptr) << error;
    // The card must be master before the session gets it, as the descriptor is reached through the
    // pointer that is moved away next.
    ASSERT_EQ(drmSetMaster(card->descriptor()), 0);
    state(session).cards.push_back(std::move(card));
}

void RawSessionFixture::awaitRawEvent(Tesk::RawSession& session) {
    // A false result is taken as no event of the session's own, so the wait starts again.
    while (!session.wait(wake_, std::nullopt)) {
    }
}

int openDescriptorCount() {
    const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
    // Less the one the listing itself holds.
    return static_cast<int>(std::distance(begin(entries), end(entries))) - 1;
}

} // namespace TeskTest
