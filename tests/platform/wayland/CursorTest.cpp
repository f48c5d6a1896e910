// Cursor shapes on the test compositor's pointer.
#include "WaylandFixture.h"
#include "WaylandLog.h"

#include <wayland-client.h>

namespace TeskTest {
namespace {

class Cursor : public WaylandFixture {
protected:
    // The compositor's picture under the pointer over the bar, cursor drawn.
    std::string underPointer() {
        wl_display_roundtrip(session_->globals().display);
        return control().run("region 628 8 24 24 cursor").words().at(0);
    }
    void pointAt(double x, double y, bool inside, WaylandClient& bar) {
        control().run("pointer move " + std::to_string(x) + " " + std::to_string(y));
        ASSERT_TRUE(pumpUntil([&] { return bar.pointer_focused() == inside; }));
    }
};

TEST_F(Cursor, ARequestAwayFromThePointerWaitsForItToEnter) {
    auto bar = makeLayer("top", 0, 60);
    present(*bar, 0xFFFFFFFF);
    ASSERT_TRUE(control().waitFor("mapped role=layer"));
    pointAt(630, 10, true, *bar);
    const std::string compositorArrow = underPointer();
    pointAt(640, 300, false, *bar);
    {
        WaylandLog log;
        EXPECT_FALSE(bar->set_cursor(WaylandClient::CursorShape::Hand));
        EXPECT_NE(log.text().find("[wayland] cursor: deferred cursor apply (focused=0, enter_serial="),
                  std::string::npos)
            << log.text();
        EXPECT_NE(log.text().find(", name='hand2')\n"), std::string::npos);
    }
    EXPECT_EQ(bar->cursor_name(), "hand2");
    pointAt(630, 10, true, *bar);
    const std::string hand = underPointer();
    EXPECT_NE(hand, compositorArrow);
    EXPECT_TRUE(bar->set_cursor(WaylandClient::CursorShape::Crosshair));
    EXPECT_NE(underPointer(), hand);
    // Unknown names fall back to the arrow of the theme.
    EXPECT_TRUE(bar->set_cursor_from_name("no-such-cursor"));
    EXPECT_EQ(bar->cursor_name(), "no-such-cursor");
    EXPECT_FALSE(bar->set_cursor(static_cast<WaylandClient::CursorShape>(10)));
    EXPECT_EQ(bar->cursor_name(), "no-such-cursor");
}

} // namespace
} // namespace TeskTest
