// The scrambled script file.
#include "quillet/script_scrambler.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/file_replace.h"
#include "platform/core/settings.h"
#include "quillet/file_handle.h"
#include "quillet/hex_text.h"

namespace quillet {

// Writes and reads scripts in a scrambled form: an eight-byte header, then the text in blocks of
// eight bytes, each block reversed and each byte replaced through a 256-entry table. One table
// serves both directions, so it has to be its own inverse. It comes from a stored setting when
// that parses, otherwise from a built-in default. Bytes left over after the last full block are
// stored as they are.
const std::uint8_t ScrambledScriptHeader[8] = {0x11, 0x08, 0x19, 0x93, 0x00, 0x00, 0x00, 0x10};

// The length is checked first, so shorter input is never read past its end. The cast matters where
// char is signed: a stored 0x93 would otherwise compare as -109 against 147.
bool hasScrambledHeader(std::string_view bytes)
{
    return bytes.size() >= 8 && std::equal(ScrambledScriptHeader, ScrambledScriptHeader + 8, bytes.begin(),
                                           [](std::uint8_t h, char b) { return h == static_cast<std::uint8_t>(b); });
}

ScriptScrambler::ScriptScrambler(const ScrambleTable& table, MessageSink messages)
    : table_(table), messages_(std::move(messages))
{
}

ScrambleTable ScriptScrambler::DefaultTable()
{
    ScrambleTable table{};
    // An exclusive or with a constant undoes itself: 0x41 becomes 0xE4, and 0xE4 becomes 0x41
    // again.
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<std::uint8_t>(b ^ 0xA5);
    return table;
}

// Expects exactly 512 hex digits, two for each entry with the high one first, and returns nothing
// for any other text.
std::optional<ScrambleTable> ScriptScrambler::ParseTable(const std::string& text)
{
    if (text.size() != 512)
        return std::nullopt;
    ScrambleTable table{};
    for (int b = 0; b < 256; ++b) {
        const int hi = hexDigitValue(text[2 * b]);
        const int lo = hexDigitValue(text[2 * b + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        table[b] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    for (int b = 0; b < 256; ++b) {
        // Refuses a table that is not its own inverse: if entry 1 holds 2, entry 2 must hold 1, or
        // Unscramble would not give back what Write stored.
        if (table[table[b]] != b)
            return std::nullopt;
    }
    return table;
}

// Gives the 512-digit form that ParseTable reads; an entry of 0xE4 becomes "e4".
std::string ScriptScrambler::FormatTable(const ScrambleTable& table)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : table) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

ScrambleTable ScriptScrambler::LoadTable()
{
    const auto text = platform::RegistryKey(SettingsKey).getString(TableValue);
    if (text) {
        // A stored table that fails the checks is treated like a missing one.
        if (auto table = ParseTable(*text))
            return *table;
    }
    return DefaultTable();
}

int ScriptScrambler::Write(const std::string& sourcePath, const std::string& destinationPath) const
{
    // The whole script is read before anything is written, so that a destination that is the source
    // itself is read as it was.
    std::string script;
    {
        FileHandle source = platform::openReadableFile(sourcePath);
        if (!source) {
            message("Read File problem");
            return 0;
        }
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, source.get())) > 0;)
            script.append(chunk, n);
        // A read returns 0 both at the end of the file and on failure; without this check a script
        // cut short would be written as if whole.
        if (std::ferror(source.get()) != 0) {
            message("Read File problem");
            return 0;
        }
    }
    std::string scrambled(ScrambledScriptHeader, ScrambledScriptHeader + 8);
    scrambled.reserve(8 + script.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(script.data());
    const std::size_t blocks = script.size() / 8;
    for (std::size_t k = 0; k < blocks; ++k) {
        // Fills the block from its last byte to its first. A script of 20 bytes has 2 such blocks,
        // and its last 4 bytes follow unchanged, 28 bytes with the header.
        for (int i = 0; i < 8; ++i)
            scrambled.push_back(static_cast<char>(table_[bytes[8 * k + 7 - i]]));
    }
    scrambled.append(script, 8 * blocks);
    // Whole or not at all: a destination that already holds a file keeps it when the write fails.
    if (const int error = platform::replaceFile(destinationPath, scrambled); error != 0) {
        message("Write File problem\n" + platform::fileErrorText(error));
        return 0;
    }
    return 1;
}

// Has three results: 1 for the header, 0 for any other file, one under eight bytes included, and
// -1 when the file cannot be opened. A plain truth test would take -1 for scrambled.
int ScriptScrambler::IsScrambled(const std::string& path) const
{
    FileHandle file = platform::openReadableFile(path);
    if (!file) {
        message("Read File problem");
        return -1;
    }
    std::uint8_t head[8];
    const std::size_t n = std::fread(head, 1, 8, file.get());
    if (n != 8)
        return 0;
    for (int i = 0; i < 8; ++i) {
        if (head[i] != ScrambledScriptHeader[i])
            return 0;
    }
    return 1;
}

// Works in place and does not look at the header, so the caller checks it first, as readFile does.
// Under eight bytes the buffer is left untouched and 0 is returned.
int ScriptScrambler::Unscramble(char* buffer, int length) const
{
    if (buffer == nullptr || length < 8)
        return 0;
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    const int textLength = length - 8;
    const int blocks = textLength / 8;
    for (int k = 0; k < blocks; ++k) {
        const unsigned char* stored = bytes + 8 + 8 * k;
        unsigned char plain[8];
        for (int i = 0; i < 8; ++i)
            plain[i] = table_[stored[7 - i]];
        // The text lands eight bytes ahead of where it was stored, over the header or a block
        // already decoded, so no unread byte is lost.
        for (int i = 0; i < 8; ++i)
            bytes[8 * k + i] = plain[i];
    }
    // Moves the unscrambled tail in ascending order, reading each byte before it is overwritten.
    // For a length of 28, bytes 24 to 27 go to 16 to 19.
    for (int i = blocks * 8; i < textLength; ++i)
        bytes[i] = bytes[i + 8];
    // Ends the text at its new, shorter length; otherwise the last eight stored bytes would be
    // read as script.
    bytes[textLength] = 0;
    return 1;
}

}  // namespace quillet
