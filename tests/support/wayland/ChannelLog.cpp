/*
 * Pairs a change of the debug channels with a capture of standard output, and undoes both on
 * destruction.
 */
#include "ChannelLog.h"

#include "app/Debug.h"

#include <gtest/gtest.h>

#include <iostream>

namespace TeskTest {

ChannelLog::ChannelLog(const std::string& channels) {
    std::string error;
    Vorel::Debug::configure_verbose(channels, error);
    ::testing::internal::CaptureStdout();
}

ChannelLog::~ChannelLog() {
    text();
    std::string error;
    Vorel::Debug::configure_verbose("none", error);
}

std::string ChannelLog::text() {
    // A capture can be fetched only once, so later calls, the destructor's included, reuse the
    // stored text.
    if (capturing_) {
        std::cout.flush();
        text_ = ::testing::internal::GetCapturedStdout();
        capturing_ = false;
    }
    return text_;
}

} // namespace TeskTest
