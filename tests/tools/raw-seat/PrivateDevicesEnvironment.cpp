// Every case of this suite runs in a private /dev, entered before the
// first case while the process has a single thread.

#include "tests/support/raw/PrivateDevices.h"

#include <gtest/gtest.h>

#include <exception>

namespace {

class PrivateDevicesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        try {
            TeskTest::enterPrivateDevices();
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new PrivateDevicesEnvironment);

} // namespace
