/*
 * Feeds command lines to splitCommandWords() and compares the words, or the reason given in the
 * std::invalid_argument it throws. Two tables drive the cases, one for accepted and one for
 * rejected lines, and each row's name becomes part of its test's name.
 */
#include "tools/input-injector/CommandWords.h"

#include "CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace TeskTest {
namespace {

struct WordsCase {
    const char* name;
    const char* line;
    std::vector<std::string> words;
};

// gtest finds this overload by argument-dependent lookup and shows the case name in place of the
// struct's raw bytes.
void PrintTo(const WordsCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandWordsSplit : public ::testing::TestWithParam<WordsCase> {};

TEST_P(CommandWordsSplit, GivesTheWords) {
    EXPECT_EQ(splitCommandWords(GetParam().line), GetParam().words);
}

// Quotes group blanks only at the start of a word: semi"quoted keeps its quote as a plain
// character. An empty pair of quotes still counts as a word, while blanks alone give none.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandWordsSplit,
    ::testing::Values(WordsCase{"Empty", "", {}}, WordsCase{"OnlyBlanks", "  \t ", {}},
                      WordsCase{"PlainWords", "motion 1 2", {"motion", "1", "2"}},
                      WordsCase{"LineEnd", "  sync\r\n", {"sync"}},
                      WordsCase{"QuotedBlanks", "type \"two words\"", {"type", "two words"}},
                      WordsCase{"EmptyQuoted", "commit \"\"", {"commit", ""}},
                      WordsCase{"Escapes", R"(type "a\"b\\c\nd\te")", {"type", "a\"b\\c\nd\te"}},
                      WordsCase{"QuoteInsideAWord", "type semi\"quoted", {"type", "semi\"quoted"}},
                      WordsCase{
                          "MultiByte", "preedit \"日本\" 0 3", {"preedit", "日本", "0", "3"}}),
    CaseName());

struct BadWordsCase {
    const char* name;
    const char* line;
    const char* error;
};

void PrintTo(const BadWordsCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandWordsRejects : public ::testing::TestWithParam<BadWordsCase> {};

// Only std::invalid_argument is caught; another exception type leaves the body, and gtest reports
// it as a failure.
TEST_P(CommandWordsRejects, WithAReason) {
    try {
        splitCommandWords(GetParam().line);
        FAIL() << "accepted " << GetParam().line;
    } catch (const std::invalid_argument& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(GetParam().error));
    }
}

// A line ending in a backslash counts as unterminated, since no closing quote follows.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandWordsRejects,
    ::testing::Values(BadWordsCase{"Unterminated", "type \"open", "unterminated"},
                      BadWordsCase{"EndsInBackslash", "type \"ends in \\", "unterminated"},
                      BadWordsCase{"UnknownEscape", R"(type "\q")", "unknown escape \\q"},
                      BadWordsCase{"TextAfterTheQuote", "type \"a\"b", "followed by a blank"}),
    CaseName());

} // namespace
} // namespace TeskTest
