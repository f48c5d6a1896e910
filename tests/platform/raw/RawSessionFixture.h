#pragma once

#include "RawSeatLog.h"
#include "RawSessionAccess.h"
#include "platform/raw/RawSession.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace TeskTest {

// A raw session on the stand-in seat, in the private /dev, with the layer's
// emulated displays acquired by the rule given (the layer's
// display-acquisition): card0 carries one HDMI display.
class RawSessionFixture : public ::testing::Test {
protected:
    explicit RawSessionFixture(const std::string& displayAcquisition = "per-gpu");
    ~RawSessionFixture() override;

    Tesk::RawSession::Impl& state(Tesk::RawSession& session);
    // Takes the VT; fails the test when it cannot.
    void takeVt(Tesk::RawSession& session);
    // Gives the session card0, read-write and as DRM master, as its first
    // reservation does.
    void giveCard(Tesk::RawSession& session);
    // Waits, without limit, until the session's own events wake it.
    void awaitRawEvent(Tesk::RawSession& session);

    static const char* const hdmiCard;

    VulkanLayerEnvironment layer_;
    RawSeatLog log_;
    int wake_ = -1;
};

// How many descriptors the process has open.
int openDescriptorCount();

} // namespace TeskTest
