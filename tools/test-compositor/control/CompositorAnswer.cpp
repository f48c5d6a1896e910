/*
 * Turns one answer line into a status, plain words and named fields. parse tells an error from an
 * ok answer, has splitWords undo the quoting, and sorts each word by where its first unquoted '='
 * stands. Values are kept as text; integer and number convert on request and go through text, so a
 * missing field fails the same way in each.
 */
#include "tools/test-compositor/control/CompositorAnswer.h"

#include <stdexcept>

namespace TeskTest {
namespace {

struct Word {
    std::string text;
    // Where a bare word's '=' is (a quoted value follows it); npos if none.
    size_t equals = std::string::npos;
};

// Splits like the compositor: blanks separate words; a quoted part keeps
// blanks and knows the escapes \" \\ \n. A field's quoted value follows
// its "key=" directly.
std::vector<Word> splitWords(const std::string& line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        Word word;
        while (i < line.size() && line[i] != ' ') {
            if (line[i] != '"') {
                // Only the first '=' outside quotes counts. title="a=b" has equals 5 and the value
                // a=b, while a wholly quoted "a=b" stays a plain word.
                if (line[i] == '=' && word.equals == std::string::npos)
                    word.equals = word.text.size();
                word.text.push_back(line[i++]);
                continue;
            }
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    ++i;
                    word.text.push_back(line[i] == 'n' ? '\n' : line[i]);
                } else {
                    word.text.push_back(line[i]);
                }
            }
            // Without a closing quote this steps one past the end; the loops compare with i <
            // line.size(), so they simply stop.
            ++i; // the closing quote
        }
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace

CompositorAnswer CompositorAnswer::parse(const std::string& line) {
    CompositorAnswer answer;
    answer.line_ = line;
    if (line.rfind("error", 0) == 0) {
        // "error " is 6 characters, so the reason starts at index 6. A bare "error" still gets a
        // non-empty text.
        answer.error_ = line.size() > 6 ? line.substr(6) : "error";
        return answer;
    }
    if (line != "ok" && line.rfind("ok ", 0) != 0) {
        answer.error_ = "not an answer: " + line;
        return answer;
    }
    answer.ok_ = true;
    auto words = splitWords(line.substr(2));
    for (auto& word : words) {
        // A word that begins with '=' has no key and stays a word. When a key is repeated, the
        // last value wins.
        if (word.equals != std::string::npos && word.equals > 0)
            answer.fields_[word.text.substr(0, word.equals)] = word.text.substr(word.equals + 1);
        else
            answer.words_.push_back(std::move(word.text));
    }
    return answer;
}

const std::string& CompositorAnswer::text(const std::string& key) const {
    const auto found = fields_.find(key);
    if (found == fields_.end())
        throw std::out_of_range("the answer has no field " + key + ": " + line_);
    return found->second;
}

long long CompositorAnswer::integer(const std::string& key) const {
    const std::string& value = text(key);
    size_t used = 0;
    const long long parsed = std::stoll(value, &used);
    // stoll stops at the first character it cannot use, so "12px" parses as 12 with used 2 and is
    // refused here.
    if (used != value.size())
        throw std::out_of_range("field " + key + " is not a whole number: " + value);
    return parsed;
}

double CompositorAnswer::number(const std::string& key) const {
    const std::string& value = text(key);
    size_t used = 0;
    const double parsed = std::stod(value, &used);
    if (used != value.size())
        throw std::out_of_range("field " + key + " is not a number: " + value);
    return parsed;
}

} // namespace TeskTest
