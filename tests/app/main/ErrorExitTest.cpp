/*
 * Checks how a callable's outcome becomes an exit code: a thrown exception or any other thrown
 * object gives 1 and a line on stderr, while a normal return value passes through. The fixture
 * swaps the shared logger for the length of one test. Output is caught at descriptor level, so C
 * and C++ streams are covered alike.
 */
#include "app/main/ErrorExit.h"

#include "app/Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Points a standard descriptor at a temporary file for its lifetime.
class DescriptorCapture {
public:
    explicit DescriptorCapture(int target)
        : target(target)
        , saved(dup(target)) {
        // Text buffered before the capture must leave through the old descriptor, or it would end
        // up in the file.
        flushStreams();
        dup2(fileno(file), target);
    }
    ~DescriptorCapture() {
        restore();
        std::fclose(file);
    }
    DescriptorCapture(const DescriptorCapture&) = delete;
    DescriptorCapture& operator=(const DescriptorCapture&) = delete;

    std::string text() {
        restore();
        // The duplicated descriptor shares its offset with the file, so after the writes reading
        // would start at their end.
        std::rewind(file);
        std::string content;
        for (int c; (c = std::fgetc(file)) != EOF;) {
            content += static_cast<char>(c);
        }
        return content;
    }

private:
    static void flushStreams() {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
    }
    void restore() {
        if (saved >= 0) {
            flushStreams();
            dup2(saved, target);
            close(saved);
            // Marks the descriptor as restored, so the destructor after text() does nothing twice.
            saved = -1;
        }
    }

    FILE* file = std::tmpfile();
    int target;
    int saved;
};

class ErrorExit : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so previous already holds the old logger.
    ErrorExit() { Logger::instance = std::make_shared<Logger>(std::function<void()>{}); }
    ~ErrorExit() override { Logger::instance = previous; }

private:
    std::shared_ptr<Logger> previous = Logger::instance;
};

TEST_F(ErrorExit, EscapingErrorIsReportedAfterTheQueuedRowsAreKept) {
    DescriptorCapture output(STDOUT_FILENO);
    DescriptorCapture errors(STDERR_FILENO);
    const int exitCode = Tesk::exitCodeReportingErrors([]() -> int {
        Logger::info("row before the error");
        throw std::runtime_error("loop failed");
    });
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(output.text().find("[ info ] row before the error\n"), std::string::npos);
    EXPECT_EQ(errors.text(), "loop failed\n");
}

TEST_F(ErrorExit, AnyThrownObjectEndsWith1) {
    DescriptorCapture errors(STDERR_FILENO);
    EXPECT_EQ(Tesk::exitCodeReportingErrors([]() -> int { throw 5; }), 1);
    EXPECT_EQ(errors.text(), "Unknown error\n");
}

TEST_F(ErrorExit, NormalEndKeepsItsExitCode) {
    EXPECT_EQ(Tesk::exitCodeReportingErrors([] { return 128; }), 128);
}

} // namespace
