/*
 * Checks how a comma-separated list of channel names becomes a bit mask, and how that mask decides
 * which stream a channel writes to. Most tests set the mask through `configure_verbose` and read
 * it back one bit at a time with `is_channel_enabled`. A disabled channel gets the null stream and
 * an enabled one std::cout. The mask is shared by the whole process, so the fixture clears it
 * around each test.
 */
#include "app/Debug.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <string>
#include <thread>

namespace {

namespace Debug = Vorel::Debug;
using Debug::Channel;

// The low 16 bits, one for each of the 16 names in `channelList`.
constexpr std::uint64_t allBits = 65535;
// The order is part of the expected result: the position of a name is the number of its bit, and
// the error text repeats the list as it stands.
const std::string channelList = "general,ui,layout,renderer,vulkan,wayland,compositor,scripting,"
                                "assets,input,text,animation,plugin,ui-draw,mouse-events,ui-trace";

std::string unknownChannel(const std::string& token) {
    return "Unknown debug channel '" + token + "'. Available: " + channelList + " | all";
}

// The mask each channel bit reports as enabled.
std::uint64_t enabledMask() {
    // Looks at all 64 bits, not just the 16 named ones, so a stray high bit set by "all" would
    // show up.
    std::uint64_t mask = 0;
    for (int bit = 0; bit < 64; ++bit) {
        const auto channel = static_cast<Channel>(std::uint64_t{1} << bit);
        if (Debug::is_channel_enabled(channel)) {
            mask |= std::uint64_t{1} << bit;
        }
    }
    return mask;
}

// The channel mask is process state: every test starts and ends with it clear.
class DebugTest : public ::testing::Test {
protected:
    DebugTest() { clearMask(); }
    ~DebugTest() override { clearMask(); }

    static void configure(const std::string& value) {
        std::string error;
        ASSERT_TRUE(Debug::configure_verbose(value, error)) << error;
    }

private:
    static void clearMask() {
        std::string error;
        Debug::configure_verbose("", error);
    }
};

TEST_F(DebugTest, AvailableChannelsListsCanonicalNamesInBitOrder) {
    EXPECT_EQ(Debug::available_channels(), channelList);
}

TEST_F(DebugTest, ParsesVerboseValues) {
    struct Case {
        std::string value;
        bool succeeds;
        std::uint64_t mask;
        std::string error;
    };
    // Masks are sums of channel bits: " UI , Layout " is 2 + 4 = 6 and "vk,mouse" is 16 + 16384 =
    // 16400. Empty items and "none" add nothing, and "none" does not cancel other names. An
    // unknown name is reported in the letter case it was typed in.
    const Case cases[] = {
        {"", true, 0, ""},
        {"   \t ", true, 0, ""},
        {"none", true, 0, ""},
        {"ALL", true, allBits, ""},
        {"  aLl \n", true, allBits, ""},
        {"ui,all", true, allBits, ""},
        {"none,ALL", true, allBits, ""},
        {" UI , Layout ", true, 6, ""},
        {"vk,mouse", true, 16400, ""},
        {"ui,none", true, 2, ""},
        {"ui,,layout", true, 6, ""},
        {"ui,", true, 2, ""},
        {",,", true, 0, ""},
        {"general,general", true, 1, ""},
        {"ui,bogus", false, 0x40, unknownChannel("bogus")},
        {"ui, BoGus ,layout", false, 0x40, unknownChannel("BoGus")},
        {"ui-draw x", false, 0x40, unknownChannel("ui-draw x")},
        {"all,", true, allBits, ""},
    };
    for (const auto& c : cases) {
        // Starting from the compositor bit, 0x40, tells the outcomes apart: a valid value replaces
        // the mask, while a list with one unknown name leaves it whole, even if "ui" came before
        // the bad name.
        configure("compositor");
        // A successful call has to empty the error text, not merely leave it alone.
        std::string error = "stale";
        EXPECT_EQ(Debug::configure_verbose(c.value, error), c.succeeds) << c.value;
        EXPECT_EQ(enabledMask(), c.succeeds ? c.mask : 0x40) << c.value;
        EXPECT_EQ(error, c.error) << c.value;
    }
}

TEST_F(DebugTest, EveryNameAndAliasSelectsItsBit) {
    struct Case {
        std::string name;
        std::uint64_t bit;
    };
    const Case cases[] = {
        {"general", 1},
        {"ui", 2},
        {"layout", 4},
        {"renderer", 8},
        {"render", 8},
        {"vulkan", 16},
        {"vk", 16},
        {"wayland", 32},
        {"compositor", 64},
        {"comp", 64},
        {"scripting", 128},
        {"script", 128},
        {"assets", 256},
        {"asset", 256},
        {"input", 512},
        {"text", 1024},
        {"animation", 2048},
        {"anim", 2048},
        {"plugin", 4096},
        {"plugins", 4096},
        {"ui-draw", 8192},
        {"uidraw", 8192},
        {"ui_draw", 8192},
        {"mouse-events", 16384},
        {"mouseevents", 16384},
        {"mouse_events", 16384},
        {"mouse", 16384},
        {"pointer-events", 16384},
        {"pointerevents", 16384},
        {"pointer_events", 16384},
        {"pointer", 16384},
        {"ui-trace", 32768},
        {"uitrace", 32768},
        {"ui_trace", 32768},
        {"UI-Trace", 32768},
    };
    for (const auto& c : cases) {
        configure(c.name);
        EXPECT_EQ(enabledMask(), c.bit) << c.name;
    }
}

// Streams are compared by address, since both calls have to return the very same object.
TEST_F(DebugTest, ClearedMaskSendsEveryChannelToTheNullStream) {
    EXPECT_FALSE(Debug::is_verbose());
    for (int bit = 0; bit < 16; ++bit) {
        const auto channel = static_cast<Channel>(std::uint64_t{1} << bit);
        EXPECT_EQ(&Debug::stream(channel), &Debug::null()) << bit;
    }
}

TEST_F(DebugTest, EnabledChannelWritesToStandardOutput) {
    configure("wayland");
    EXPECT_TRUE(Debug::is_verbose());
    EXPECT_EQ(&Debug::stream(Channel::Wayland), &std::cout);
    EXPECT_EQ(&Debug::stream(Channel::Vulkan), &Debug::null());
}

TEST_F(DebugTest, ChannelOfSeveralBitsIsEnabledWhenAnyIs) {
    configure("layout");
    // With only bit 4 set, 2 | 4 shares a bit with the mask and 2 | 1024 shares none.
    const auto uiOrLayout = static_cast<Channel>(2 | 4);
    const auto uiOrText = static_cast<Channel>(2 | 1024);
    EXPECT_TRUE(Debug::is_channel_enabled(uiOrLayout));
    EXPECT_FALSE(Debug::is_channel_enabled(uiOrText));
}

TEST_F(DebugTest, NullStreamSwallowsEverythingAndStaysGood) {
    auto& sink = Debug::null();
    // Formatted output, a flush and the raw writes below take different paths through a stream;
    // none may set an error bit.
    sink << std::setw(12) << "dropped" << 42 << ' ' << 3.5 << std::endl;
    sink.write("bytes", 5);
    sink.put('x');
    EXPECT_TRUE(sink.good());
}

TEST_F(DebugTest, EachThreadHasItsOwnNullStream) {
    std::ostream* other = nullptr;
    std::thread worker([&] {
        other = &Debug::null();
        *other << std::setw(30) << "from worker";
    });
    // The join comes before `other` is read, and afterwards only its address is used, as the
    // worker's stream may be gone with its thread.
    worker.join();
    EXPECT_NE(other, &Debug::null());
    EXPECT_EQ(&Debug::null(), &Debug::null());
}

} // namespace
