// Raw input through the compositor: samples of the stand-in seat's devices
// reach the gesture recogniser of the raw window under the pointer, or the
// one the touchscreen follows, in that window's own coordinates.

#include "RawWindowsFixture.h"

#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/ui/HitTargetBox.h"
#include "tools/raw-seat/SeatControl.h"
#include "ui/InputKind.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

namespace {

using TeskTest::RawWindowsFixture;

class RawWindowInputTest : public RawWindowsFixture {
protected:
    RawWindowInputTest() {
        TeskTest::writeDeviceFile("input/event0", "name Mouse\ncapabilities pointer\n");
        TeskTest::writeDeviceFile("input/event1", "name Touchscreen\ncapabilities touch\n");
    }
    ~RawWindowInputTest() override {
        TeskTest::removeDeviceFile("input/event0");
        TeskTest::removeDeviceFile("input/event1");
    }

    // The window's UI: one hit target over all of it whose press and hover
    // events are logged as "<name>:<Kind>:<phase> <source> <x>,<y>".
    void watch(uint32_t id, const std::string& name) {
        const Vorel::Window& target = window(id);
        auto ui = uiRegistry_.ensure(id, target.width, target.height);
        Vorel::UiElement& box = *ui->findElement(TeskTest::addHitTargetBox(
            *ui, static_cast<float>(target.width), static_cast<float>(target.height)));
        for (const Vorel::InputKind kind : {Vorel::InputKind::Press, Vorel::InputKind::Hover}) {
            box.handlers[Vorel::kindIndex(kind)] = [events = events_, name](const Vorel::InputEvent& event) {
                std::ostringstream line;
                line << name << ':' << Vorel::inputNames[event.kind] << ':' << event.phase << ' '
                     << event.source << ' ' << event.position.x << ',' << event.position.y;
                events->push_back(line.str());
            };
        }
    }
    bool logged(const std::string& line) {
        return pumpUntil(
            [&] { return std::find(events_->begin(), events_->end(), line) != events_->end(); });
    }

    // Shared with the handlers, which the fixture's registry outlives.
    std::shared_ptr<std::vector<std::string>> events_ = std::make_shared<std::vector<std::string>>();
};

TEST_P(RawWindowInputTest, SamplesReachTheRecogniserOfTheWindowTheyConcern) {
    const uint32_t first = openRawWindow();
    const uint32_t second = openRawWindow();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    watch(first, "first");
    watch(second, "second");

    ASSERT_EQ(TeskRawSeat::motion("event0", 10, 20).reached, 1);
    ASSERT_TRUE(logged("first:Hover:enter mouse 10,20")) << ::testing::PrintToString(*events_);
    TeskRawSeat::motion("event0", 60, 0);
    ASSERT_TRUE(logged("second:Hover:enter mouse 6,20")) << ::testing::PrintToString(*events_);
    EXPECT_TRUE(logged("first:Hover:leave mouse 10,20")) << "the leave sample ends the hover";
    TeskRawSeat::button("event0", 272, true);
    EXPECT_TRUE(logged("second:Press:start mouse 6,20")) << ::testing::PrintToString(*events_);
    TeskRawSeat::button("event0", 272, false);

    // Unmapped, the touchscreen follows the first ready output.
    TeskRawSeat::touchDown("event1", 0, 0.5, 0.25);
    EXPECT_TRUE(logged("first:Press:start touch 32,12")) << ::testing::PrintToString(*events_);
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawWindowInputTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

} // namespace
