// Text files by their byte-order mark.
#include "platform/core/bom_text.h"

#include <cstdint>

namespace platform {

namespace {

// Turns file bytes into UTF-8 text and back, choosing the encoding by the mark at the start.
// decodeText strips the mark and reports the encoding, which a caller passes to encodeText to get
// the same kind of file again. Decoding UTF-16 is lenient and replaces what it cannot pair, while
// encoding to UTF-16 is strict and gives up on malformed UTF-8. Text without a mark passes through
// byte for byte, unchecked.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

// The lead byte carries the top bits and each further byte six more: 0x20AC becomes E2 82 AC.
// Surrogates and values above 0x10FFFF are not checked here, so callers must keep them out.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next code point of well-formed UTF-8 (no overlong forms, no surrogates), or nullopt.
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at)
{
    // The caller must ensure that `at` is inside the text. It moves only on success.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int extra = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    // The lead byte gives the number of bytes to follow and the smallest value that needs such a
    // length.
    if ((lead & 0xE0) == 0xC0)
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    else
        return std::nullopt;
    // The last byte needed is at index at + extra: E2 82 alone gives 0 + 2 >= 2 and is refused as
    // cut short.
    if (at + static_cast<std::size_t>(extra) >= text.size())
        return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below the minimum of 0x80, so this overlong form is refused.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    at += static_cast<std::size_t>(extra) + 1;
    return c;
}

DecodedText decodeUtf16(std::string_view body, TextEncoding encoding)
{
    // An odd byte count can't encode back to the same bytes, so `exact` starts false for it.
    DecodedText decoded{encoding, {}, body.size() % 2 == 0};
    const bool little = encoding == TextEncoding::Utf16Le;
    const std::size_t units = body.size() / 2;
    const auto unit = [&](std::size_t i) -> char16_t {
        const auto first = static_cast<unsigned char>(body[2 * i]);
        const auto second = static_cast<unsigned char>(body[2 * i + 1]);
        return static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        // A high and a low surrogate make one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600. The bound is tested before the next unit is read.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            appendUtf8(decoded.text, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(unit(i + 1)) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(decoded.text, kReplacement);
            decoded.exact = false;
        } else {
            appendUtf8(decoded.text, u);
        }
    }
    if (body.size() % 2 != 0)
        appendUtf8(decoded.text, kReplacement);  // a last byte without its pair
    return decoded;
}

}  // namespace

DecodedText decodeText(std::string_view bytes)
{
    // substr stops at the end of the text, so files shorter than a mark, even empty ones, simply
    // fail to match.
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        return {TextEncoding::Utf8Bom, std::string(bytes.substr(kUtf8Bom.size())), true};
    if (bytes.substr(0, 2) == kUtf16LeBom)
        return decodeUtf16(bytes.substr(2), TextEncoding::Utf16Le);
    if (bytes.substr(0, 2) == kUtf16BeBom)
        return decodeUtf16(bytes.substr(2), TextEncoding::Utf16Be);
    return {TextEncoding::Bytes, std::string(bytes), true};
}

std::optional<std::string> encodeText(std::string_view text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Bytes: return std::string(text);
    case TextEncoding::Utf8Bom: return std::string(kUtf8Bom) + std::string(text);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: break;
    }
    const bool little = encoding == TextEncoding::Utf16Le;
    std::string out(little ? kUtf16LeBom : kUtf16BeBom);
    const auto put = [&](char32_t u) {
        const auto high = static_cast<char>((u >> 8) & 0xFF);
        const auto low = static_cast<char>(u & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    };
    // nextUtf8 advances `at`. Empty text yields the mark alone.
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> c = nextUtf8(text, at);
        if (!c)
            return std::nullopt;
        if (*c >= 0x10000) {
            // The reverse of the pairing in decodeUtf16: 0x1F600 splits into D83D and DE00.
            put(0xD800 + ((*c - 0x10000) >> 10));
            put(0xDC00 + ((*c - 0x10000) & 0x3FF));
        } else {
            put(*c);
        }
    }
    return out;
}

}  // namespace platform
