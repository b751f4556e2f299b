// Line ends of the document editor's files.
#include "quillet/editui/document_text.h"

namespace quillet {

// Recognises CR LF, LF and CR line ends, splits text at them and rejoins it with one chosen end.
// Detection looks no further than the first line end, while splitting copes with a mix.
// WithLineEnds splits first and then puts the separator between lines only, so a final line end
// survives as an empty last line.
LineEnd DetectLineEnd(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            return LineEnd::Lf;
        if (bytes[i] == '\r')
            return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    }
    return LineEnd::CrLf;
}

const char* LineEndText(LineEnd end)
{
    switch (end) {
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::CrLf: break;
    }
    return "\r\n";
}

std::vector<std::string> SplitLines(std::string_view bytes)
{
    // Starting with one line means empty input gives one empty line, not an empty vector.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            // Steps over the LF of a CR LF pair, so "a\r\nb" gives two lines, not three.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

std::string WithLineEnds(std::string_view text, LineEnd end)
{
    const std::vector<std::string> lines = SplitLines(text);
    const std::string separator = LineEndText(end);
    std::string joined;
    joined.reserve(text.size() + lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += lines[i];
    }
    return joined;
}

}  // namespace quillet
