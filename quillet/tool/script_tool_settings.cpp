// What the script tool remembers between uses.
#include "quillet/tool/script_tool_settings.h"

#include <cstdio>

#include "platform/core/settings.h"

namespace quillet {

namespace {

// Stored strings are read as into a 4096-byte buffer.
constexpr std::size_t MaxStoredText = 4095;

// Only an absent value takes the fallback; text that is present but empty is returned as it is.
std::string readString(const platform::RegistryKey& key, const std::string& name, const std::string& fallback)
{
    std::optional<std::string> text = key.getString(name);
    if (!text)
        return fallback;
    // Longer text is cut, not refused: 5000 characters come back as the first 4095.
    if (text->size() > MaxStoredText)
        text->resize(MaxStoredText);
    return *text;
}

// Indexed by the Splitter enum and shared by Load and Save, so the order must follow the enum or a
// stored position lands on another splitter.
const char* const splitterValues[ScriptToolSettings::SplitterCount] = {"posSubdef", "posDef", "posDefList",
                                                                       "posFinal"};

std::string recentValue(int slot)
{
    return "Recent_file" + std::to_string(slot);
}

}  // namespace

void RecentFiles::Add(const std::string& file)
{
    // The last slot is the default end of the shift, so a new path pushes slot 5 out. A path found
    // in slot 2 moves only slots 0 and 1 down, and slots 3 to 5 stay.
    int index = Count - 1;
    for (int i = 0; i < Count; ++i) {
        if (slots[i] == file)
            index = i;
    }
    // Runs from the high slot to the low one, so that each path is copied down before its own slot
    // is overwritten.
    for (int j = index; j >= 1; --j)
        slots[j] = slots[j - 1];
    slots[0] = file;
}

std::vector<std::string> RecentFiles::Entries() const
{
    std::vector<std::string> entries;
    for (const std::string& slot : slots)
        entries.push_back(IsEmptySlot(slot) ? std::string() : slot);
    return entries;
}

std::optional<WindowPlacement> ParseWindowRect(const std::string& text)
{
    if (RecentFiles::IsEmptySlot(text))
        return std::nullopt;
    WindowPlacement p;
    // All four numbers must convert: "10 20 300" gives three and is refused. Text after the fourth
    // number is ignored.
    if (std::sscanf(text.c_str(), "%d %d %d %d", &p.x, &p.y, &p.width, &p.height) != 4)
        return std::nullopt;
    const auto within = [](int v, int top) { return v >= 0 && v <= top; };
    // The limits are inclusive and nothing is clamped: a width of 1600 passes, 1601 drops the
    // whole placement.
    if (!within(p.x, 1000) || !within(p.y, 1000) || !within(p.width, 1600) || !within(p.height, 1600))
        return std::nullopt;
    return p;
}

std::string FormatWindowRect(const WindowPlacement& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", p.x, p.y, p.width, p.height);
    return text;
}

bool ScriptToolSettings::Load()
{
    const platform::RegistryKey key(KeyPath);
    if (!key.exists()) {
        recent.slots.fill("NULL");
        return false;
    }
    for (int i = 0; i < RecentFiles::Count; ++i)
        recent.slots[i] = readString(key, recentValue(i), "NULL");
    windowRect = readString(key, "Window_Rect", "NULL");
    for (int i = 0; i < SplitterCount; ++i)
        splitPositions[i] = static_cast<int>(key.getDword(splitterValues[i]).value_or(0));
    runningOption = static_cast<int>(key.getDword("RunningOption").value_or(3));
    runOptionText = readString(key, "QusoScriptOption", "NULL");
    runOutputFile = readString(key, "QusoScriptFName", "NULL");
    return true;
}

bool ScriptToolSettings::Save(bool withRunningOption) const
{
    platform::RegistryKey key(KeyPath);
    if (!key.exists() && !key.create())
        return false;
    bool written = true;
    // The &= still calls the setter after a failure, so one failed write makes the result false
    // without holding back the values after it.
    for (int i = 0; i < RecentFiles::Count; ++i)
        written &= key.setString(recentValue(i), recent.slots[i]);
    written &= key.setString("Window_Rect", windowRect);
    for (int i = 0; i < SplitterCount; ++i)
        written &= key.setDword(splitterValues[i], static_cast<std::uint32_t>(splitPositions[i]));
    written &= key.setString("QusoScriptOption", runOptionText);
    written &= key.setString("QusoScriptFName", runOutputFile);
    // Without the flag, the stored RunningOption stays as it was.
    if (withRunningOption)
        written &= key.setDword("RunningOption", static_cast<std::uint32_t>(runningOption));
    return written;
}

}  // namespace quillet
