// Setting up the input stack: each failure gives its own text, and a locale
// without a compose table is no failure.

#include "RawSessionFixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

using RawInputSetupTest = TeskTest::RawSessionFixture;

// Sets an environment variable for its lifetime.
class ScopedVariable {
public:
    // The name is kept as a pointer and used again by the destructor, so it must outlive the
    // object; the callers pass literals.
    ScopedVariable(const char* name, const char* value)
        : name_(name) {
        if (const char* old = std::getenv(name)) {
            // The old value is copied because setenv may invalidate the pointer that getenv
            // returned.
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            // A variable that was absent is removed again, not left behind empty.
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Runs `work` while only `free` more descriptors may be opened.
void withDescriptorsLeft(int free, const std::function<void()>& work) {
    // The lowest numbers that are free now are the ones the next opens take.
    int lowest = -1;
    // Opening one more than `free` finds the first number that must be refused. If 0 to 4 are in
    // use and `free` is 1, this takes 5 and 6; a limit of 6 then allows 5 and nothing above it.
    // Gaps in the used numbers are filled first, so they are counted too.
    std::vector<int> taken;
    for (int index = 0; index <= free; ++index) {
        taken.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    lowest = taken.back();
    for (int descriptor : taken) {
        close(descriptor);
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so that an ordinary process may raise
    // the soft one again afterwards.
    limited.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limited), 0);
    work();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// The descriptor budgets rely on the order of the setup steps: with none left the hotplug monitor
// fails, and with one left the monitor takes it and the input devices fail. A step that opens a
// descriptor earlier would shift these rows. The keymap row leaves descriptors alone and hides the
// keyboard data instead.
TEST_F(RawInputSetupTest, EachFailingStepGivesItsOwnText) {
    const struct {
        const char* error;
        std::function<void(const std::function<void()>&)> around;
    } cases[] = {
        {"Could not monitor DRM hotplug", [](const auto& work) { withDescriptorsLeft(0, work); }},
        {"Could not open seat0 input devices",
         [](const auto& work) { withDescriptorsLeft(1, work); }},
        {"Could not compile the raw keyboard keymap; include xkeyboard-config",
         [](const auto& work) {
             const ScopedVariable root("XKB_CONFIG_ROOT", "/nonexistent");
             work();
         }},
    };
    for (const auto& entry : cases) {
        Tesk::RawSession session;
        Tesk::RawSession::Impl& impl = state(session);
        std::string error;
        // Starting from true makes a row fail if its wrapper returns before it has run the setup.
        bool done = true;
        entry.around([&] { done = impl.setupInput(error); });
        EXPECT_FALSE(done) << entry.error;
        EXPECT_EQ(error, entry.error);
    }
}

// Composition is optional: the setup succeeds and the keyboard exists, but it reports that it does
// not compose.
TEST_F(RawInputSetupTest, ALocaleWithoutAComposeTableComposesNothing) {
    const ScopedVariable all("LC_ALL", "xx_XX.UTF-8");
    Tesk::RawSession session;
    std::string error;
    ASSERT_TRUE(state(session).setupInput(error)) << error;
    EXPECT_FALSE(state(session).input.keyboard().composes());
    EXPECT_TRUE(state(session).input.keyboard().created());
}

TEST_F(RawInputSetupTest, TheLocalesComposeTableIsBuilt) {
    // An empty LC_ALL counts as unset, so LC_CTYPE decides whatever the machine's own environment
    // says.
    const ScopedVariable all("LC_ALL", "");
    const ScopedVariable ctype("LC_CTYPE", "en_US.UTF-8");
    Tesk::RawSession session;
    std::string error;
    ASSERT_TRUE(state(session).setupInput(error)) << error;
    EXPECT_TRUE(state(session).input.keyboard().composes());
}

} // namespace
