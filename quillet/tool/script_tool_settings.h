// What the script tool remembers between uses: recent files, window and splitter geometry, run outputs
// and run options, kept under the tool's key of the settings store.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quillet {

// Six recent script paths, slot 0 the most recent; a slot beginning with "NULL" is empty.
class RecentFiles {
public:
    static constexpr int Count = 6;

    static bool IsEmptySlot(const std::string& text) { return text.rfind("NULL", 0) == 0; }

    // Puts the file in slot 0. A slot holding the same path (the whole path, not a leading part of
    // it) moves to the front; otherwise every slot moves down one and the last is dropped.
    void Add(const std::string& file);
    // The six slots in order, "" for an empty one.
    std::vector<std::string> Entries() const;

    std::array<std::string, Count> slots;
};

struct WindowPlacement {
    int x = 0, y = 0, width = 0, height = 0;
};

// "%d %d %d %d" with 0 <= x, y <= 1000 and 0 <= width, height <= 1600; nothing otherwise.
std::optional<WindowPlacement> ParseWindowRect(const std::string& text);
std::string FormatWindowRect(const WindowPlacement& placement);

struct ScriptToolSettings {
    static constexpr const char* KeyPath = "Software\\Velkaro App\\ZTScript";
    enum Splitter { SubDefine, Define, DefineList, Final, SplitterCount };

    RecentFiles recent;
    std::string windowRect = "NULL";
    std::array<int, SplitterCount> splitPositions{};
    int runningOption = 3;
    std::string runOptionText = "NULL";
    std::string runOutputFile = "NULL";

    // Reads the key; without it every recent slot is "NULL" and the rest keeps its defaults. False
    // when the key could not be opened.
    bool Load();
    // Creates the key when missing and writes every value; false when nothing could be written.
    bool Save(bool withRunningOption) const;
};

}  // namespace quillet
