/*
 * Checks which icon directories count as holding a cursor theme, by building small trees of files
 * and passing lists of them to themeInstalled(). Each test process works under its own temporary
 * directory, which is removed afterwards.
 */
#include "platform/wayland/WaylandCursor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class CursorTheme : public ::testing::Test {
protected:
    ~CursorTheme() override { fs::remove_all(root); }
    // Makes root/relative as a file.
    void file(const std::string& relative) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "cursor";
    }
    // Only builds the path, so dir("none") names a directory that does not exist.
    std::string dir(const std::string& relative) const { return (root / relative).string(); }

    fs::path root = fs::temp_directory_path() / ("tesk-cursor-" + std::to_string(getpid()));
};

TEST_F(CursorTheme, AThemeCountsOnlyWithALeftPointer) {
    // Only c has all that is needed, a left_ptr in the cursors directory of a theme whose name
    // does not start with a dot. The others each miss one of these.
    file("a/Plain/cursors/hand2");
    file("b/.Hidden/cursors/left_ptr");
    file("c/Good/cursors/left_ptr");
    file("d/flat/left_ptr");
    const struct {
        const char* name;
        std::vector<std::string> directories;
        bool installed;
    } cases[] = {
        {"no directories", {}, false},
        {"missing directory", {dir("none")}, false},
        {"no left_ptr", {dir("a")}, false},
        {"hidden theme", {dir("b")}, false},
        {"not under cursors", {dir("d")}, false},
        {"a theme", {dir("c")}, true},
        {"a later directory", {dir("none"), dir("a"), dir("c")}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WaylandCursor::themeInstalled(c.directories), c.installed) << c.name;
    }
    // This machine has one (the package list installs Adwaita).
    EXPECT_TRUE(WaylandCursor::themeInstalled(WaylandCursor::themeDirectories));
}

} // namespace
