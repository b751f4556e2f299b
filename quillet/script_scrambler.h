// The scrambled script file: a kind header, then the script in byte-substituted, reversed 8-byte blocks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillet/define_table.h"

namespace quillet {

// A byte substitution that is its own inverse.
using ScrambleTable = std::array<std::uint8_t, 256>;

extern const std::uint8_t ScrambledScriptHeader[8];

// True when the bytes of a file begin with the scrambled script header.
bool hasScrambledHeader(std::string_view bytes);

class ScriptScrambler {
public:
    // Where the tool keeps its settings, and the value that may hold a site's own table.
    static constexpr const char* SettingsKey = "Software\\Velkaro App\\ZTScript";
    static constexpr const char* TableValue = "ScrambleTable";

    explicit ScriptScrambler(const ScrambleTable& table = DefaultTable(), MessageSink messages = {});

    static ScrambleTable DefaultTable();
    // 512 hexadecimal digits, one byte per pair; nullopt unless the table is its own inverse.
    static std::optional<ScrambleTable> ParseTable(const std::string& text);
    static std::string FormatTable(const ScrambleTable& table);
    // The table of the settings store, or the default table when none (or no valid one) is stored.
    static ScrambleTable LoadTable();

    // 1 when the destination holds the scrambled script; 0 after a box ("Read File problem", or "Write
    // File problem" with the reason on its own line), the destination as it was.
    int Write(const std::string& sourcePath, const std::string& destinationPath) const;
    int IsScrambled(const std::string& path) const;
    // In place: the buffer holds a whole scrambled file of the given length; on return the script
    // text starts at index 0 and is ended by a zero byte at index length - 8. 0 for a length below 8.
    int Unscramble(char* buffer, int length) const;

private:
    void message(const std::string& text) const
    {
        if (messages_)
            messages_(text);
    }

    ScrambleTable table_;
    MessageSink messages_;
};

}  // namespace quillet
