/*
 * Switches the wayland debug channel on and captures standard output until text() is first called
 * or the object ends; later calls to text() return the stored copy.
 */
#include "WaylandLog.h"

#include "app/Debug.h"

#include <gtest/gtest.h>

#include <iostream>

namespace TeskTest {

WaylandLog::WaylandLog() {
    std::string error;
    Vorel::Debug::configure_verbose("wayland", error);
    ::testing::internal::CaptureStdout();
}

WaylandLog::~WaylandLog() {
    text();
    std::string error;
    Vorel::Debug::configure_verbose("none", error);
}

std::string WaylandLog::text() {
    if (capturing_) {
        std::cout.flush();
        text_ = ::testing::internal::GetCapturedStdout();
        capturing_ = false;
    }
    return text_;
}

} // namespace TeskTest
