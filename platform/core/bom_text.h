// Text files as desktop editors save them: 8-bit, UTF-8 with a byte-order mark, or UTF-16 with one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class TextEncoding { Bytes, Utf8Bom, Utf16Le, Utf16Be };

// A file's text as UTF-8 (8-bit files as they are), and whether it encodes back to the very bytes
// it came from: a UTF-16 file cut short or holding a lone surrogate does not.
struct DecodedText {
    TextEncoding encoding = TextEncoding::Bytes;
    std::string text;
    bool exact = true;
};

DecodedText decodeText(std::string_view bytes);
// The text in the encoding, with its byte-order mark; nullopt when the text is not UTF-8 and the
// encoding is UTF-16.
std::optional<std::string> encodeText(std::string_view text, TextEncoding encoding);

// The length of the longest start of `text` of at most `max` bytes that ends where a UTF-8 character
// begins, so that a name cut to fit a box or a file name shows no broken character.
inline std::size_t utf8CutAt(std::string_view text, std::size_t max)
{
    if (text.size() <= max)
        return text.size();
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

}  // namespace platform
