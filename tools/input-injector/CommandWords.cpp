/*
 * Walks the line once with a single index, skipping blanks and collecting one word at a time; a
 * word that opens with a quote goes to readQuoted(), which returns the index to continue from.
 * Malformed quoting ends the whole split with an exception, so no partial list is returned.
 */
#include "tools/input-injector/CommandWords.h"

#include <stdexcept>

namespace TeskTest {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char unescape(char c) {
    switch (c) {
    case '"':
    case '\\':
        return c;
    case 'n':
        return '\n';
    case 't':
        return '\t';
    default:
        throw std::invalid_argument(std::string("unknown escape \\") + c + " in a quoted word");
    }
}

// Reads the quoted word that starts at line[at] (the opening quote);
// returns the index after the closing quote.
size_t readQuoted(const std::string& line, size_t at, std::string& word) {
    for (++at; at < line.size(); ++at) {
        if (line[at] == '"')
            return at + 1;
        // A backslash at the very end has nothing to escape; it leaves the loop and counts as an
        // unterminated word.
        if (line[at] == '\\' && at + 1 < line.size())
            word += unescape(line[++at]);
        else if (line[at] != '\\')
            word += line[at];
        else
            break;
    }
    throw std::invalid_argument("unterminated quoted word");
}

} // namespace

std::vector<std::string> splitCommandWords(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        if (isBlank(line[at])) {
            ++at;
            continue;
        }
        std::string word;
        if (line[at] == '"') {
            at = readQuoted(line, at, word);
            // Refuses "a"b instead of joining or splitting it.
            if (at < line.size() && !isBlank(line[at]))
                throw std::invalid_argument("a quoted word must be followed by a blank");
        } else {
            // A quote inside a plain word is an ordinary character: a"b stays as written.
            while (at < line.size() && !isBlank(line[at]))
                word += line[at++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace TeskTest
