// Cursor shapes on the test compositor's pointer.
#include "WaylandFixture.h"
#include "WaylandLog.h"

#include <wayland-client.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace TeskTest {
namespace {

namespace fs = std::filesystem;

// Theming is process-wide: a test that turns it off turns it back on.
struct ThemingRestored {
    ~ThemingRestored() { WaylandClient::setCursorThemingEnabled(true); }
};

// Tells cursors apart by their pixels: the region read back includes the cursor, and the bar under
// it is plain white, so two pictures differ only when the cursor does.
class Cursor : public WaylandFixture {
protected:
    // The compositor's picture under the pointer over the bar, cursor drawn.
    std::string underPointer() {
        // The roundtrip makes the compositor handle the cursor requests already sent, so the
        // picture cannot show the cursor before them.
        wl_display_roundtrip(session_->globals().display);
        return control().run("region 628 8 24 24 cursor").words().at(0);
    }
    void pointAt(double x, double y, bool inside, WaylandClient& bar) {
        control().run("pointer move " + std::to_string(x) + " " + std::to_string(y));
        // Waits until the client itself has seen the enter or leave, since its cursor requests
        // depend on that and not on where the compositor has the pointer.
        ASSERT_TRUE(pumpUntil([&] { return bar.pointer_focused() == inside; }));
    }
    // A mapped bar with the pointer over it.
    std::unique_ptr<WaylandClient> pointedBar() {
        auto bar = makeLayer("top", 0, 60);
        present(*bar, 0xFFFFFFFF);
        // The pointer can enter only a mapped surface, so it moves after this.
        EXPECT_TRUE(control().waitFor("mapped role=layer"));
        pointAt(630, 10, true, *bar);
        return bar;
    }
};

TEST_F(Cursor, ARequestAwayFromThePointerWaitsForItToEnter) {
    auto bar = pointedBar();
    const std::string compositorArrow = underPointer();
    pointAt(640, 300, false, *bar);
    {
        WaylandLog log;
        // False means not applied yet. The name is kept all the same, and the enter event below
        // applies it without another request.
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
    {
        WaylandLog log;
        // A value that stands for no shape is refused without a log line and leaves the earlier
        // name in place.
        EXPECT_FALSE(bar->set_cursor(static_cast<WaylandClient::CursorShape>(10)));
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(bar->cursor_name(), "no-such-cursor");
}

TEST_F(Cursor, TheDefaultAndArrowShapesAreTheThemesArrow) {
    auto bar = pointedBar();
    ASSERT_TRUE(bar->set_cursor_from_name("left_ptr"));
    const std::string arrow = underPointer();
    for (const auto shape : {WaylandClient::CursorShape::Default, WaylandClient::CursorShape::Arrow}) {
        // The hand comes first each time, so the arrow seen afterwards must come from this shape's
        // request and not from the round before.
        ASSERT_TRUE(bar->set_cursor(WaylandClient::CursorShape::Hand));
        ASSERT_NE(underPointer(), arrow);
        EXPECT_TRUE(bar->set_cursor(shape)) << static_cast<int>(shape);
        EXPECT_EQ(bar->cursor_name(), "left_ptr");
        EXPECT_EQ(underPointer(), arrow) << static_cast<int>(shape);
    }
}

TEST_F(Cursor, WithThemingOffNoRequestIsAppliedOrKept) {
    // Declared first, so theming is turned back on last, after the bar is gone, and also when an
    // ASSERT ends the test early.
    ThemingRestored restored;
    auto bar = pointedBar();
    const std::string compositorArrow = underPointer();
    {
        WaylandLog log;
        WaylandClient::setCursorThemingEnabled(false);
        EXPECT_EQ(log.text(), "[wayland] cursor: theming disabled via CLI flag\n");
    }
    for (const std::string name : {"left_ptr", "hand2", "no-such-cursor", ""}) {
        WaylandLog log;
        EXPECT_FALSE(bar->set_cursor_from_name(name)) << name;
        EXPECT_EQ(log.text(), "[wayland] cursor: theming disabled due to previous failure\n") << name;
    }
    EXPECT_FALSE(bar->set_cursor(WaylandClient::CursorShape::Hand));
    EXPECT_EQ(bar->cursor_name(), "") << "nothing for the next enter to apply";
    pointAt(640, 300, false, *bar);
    // Leaving and entering again is what would apply a remembered name; the compositor's own arrow
    // shows that none was kept.
    pointAt(630, 10, true, *bar);
    EXPECT_EQ(underPointer(), compositorArrow);
}

TEST_F(Cursor, AClientWithoutAPointerOnlyRemembersTheName) {
    auto bar = pointedBar();
    control().run("seat capabilities keyboard");
    // The log starts only after the client has dropped its pointer, so it holds what the request
    // itself writes.
    ASSERT_TRUE(pumpUntil([&] { return session_->seat().pointer() == nullptr; }));
    WaylandLog log;
    EXPECT_FALSE(bar->set_cursor(WaylandClient::CursorShape::Hand));
    EXPECT_EQ(bar->cursor_name(), "hand2");
    EXPECT_EQ(log.text(), "");
    // A missing pointer is not a theme failure, so theming stays on for when one returns.
    EXPECT_TRUE(WaylandClient::cursorThemingEnabled());
}

// The loader's default theme, found through XCURSOR_PATH, holds a hand but
// no arrow.
class CursorWithoutArrow : public Cursor {
protected:
    // Builds the theme and sets the variable in the constructor, before a test body can make the
    // first cursor request, which is when the theme is found wanting.
    CursorWithoutArrow() {
        fs::create_directories(root_ / "default" / "cursors");
        fs::copy_file("/usr/share/icons/Adwaita/cursors/hand2", root_ / "default" / "cursors" / "hand2");
        const char* old = std::getenv("XCURSOR_PATH");
        if (old != nullptr) {
            // Copied before setenv(), which may invalidate the pointer getenv() returned. hadPath_
            // is kept apart so that a variable set to nothing is not confused with one that was
            // unset.
            oldPath_ = old;
        }
        hadPath_ = old != nullptr;
        setenv("XCURSOR_PATH", root_.c_str(), 1);
    }
    ~CursorWithoutArrow() override {
        if (hadPath_) {
            setenv("XCURSOR_PATH", oldPath_.c_str(), 1);
        } else {
            unsetenv("XCURSOR_PATH");
        }
        fs::remove_all(root_);
    }

    // Destroyed after the destructor's body, so theming comes back on once XCURSOR_PATH is as it
    // was.
    ThemingRestored restored_;
    fs::path root_ = fs::temp_directory_path() / ("tesk-xcursor-" + std::to_string(getpid()));
    std::string oldPath_;
    bool hadPath_ = false;
};

TEST_F(CursorWithoutArrow, AThemeWithoutTheArrowTurnsThemingOff) {
    auto bar = pointedBar();
    {
        WaylandLog log;
        // The theme does hold a hand, yet the request fails: without left_ptr there is no
        // fallback, and the whole theme is given up.
        EXPECT_FALSE(bar->set_cursor(WaylandClient::CursorShape::Hand));
        EXPECT_EQ(log.text(),
                  "[wayland] cursor: loaded theme missing 'left_ptr'; disabling cursor theming\n");
    }
    EXPECT_FALSE(WaylandClient::cursorThemingEnabled());
    WaylandLog log;
    // From now on even the name that the theme holds is refused, before any lookup.
    EXPECT_FALSE(bar->set_cursor_from_name("hand2"));
    EXPECT_EQ(log.text(), "[wayland] cursor: theming disabled due to previous failure\n");
}

} // namespace
} // namespace TeskTest
