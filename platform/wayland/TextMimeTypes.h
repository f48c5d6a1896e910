#pragma once

#include <optional>
#include <string>
#include <vector>

// The MIME types under which the clipboard's text travels, best first.
class TextMimeTypes {
public:
    static const std::vector<std::string>& all();
    // Exact, case-sensitive match; a null type matches none.
    static bool isText(const char* mimeType);
    // The best text type among those offered; none when no text is offered.
    static std::optional<std::string> best(const std::vector<std::string>& offered);
};
