// Reading panel scripts, plain and scrambled, into a panel.
#pragma once

#include <cstdint>
#include <string>

namespace tabrin {

class PanelView;

// The scrambled panel's kind tag and the offset its bytes are stored with.
constexpr const char* ScrambledPanelTag = "1EBD";
constexpr std::uint8_t DefaultScrambleOffset = 0x2D;
constexpr int ScrambledPanelKind = 5;
constexpr int PlainPanelKind = 1;
// Panel files larger than this are not read.
constexpr std::size_t MaxPanelFileSize = 16u << 20;

// 5 for a scrambled panel script, -1 ("Read File problem" on the view) when the file cannot be
// opened, 1 for anything else, which is read as a plain panel script.
int GetPanelFileKind(const std::string& path, PanelView* view);
// The offset a site keeps in its settings store, or the default.
constexpr const char* ScrambleSettingsKey = "Software\\Velkaro App\\ZTTabrin";
constexpr const char* ScrambleOffsetValue = "ScrambleOffset";
std::uint8_t LoadScrambleOffset();

}  // namespace tabrin
