// Test helpers for the script tool: a recording host and bus, and scripts in a private folder.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quillet/register_bus.h"
#include "quillet/script_tool_commands.h"

namespace quillet::test {

class RecordingHost : public ScriptToolHost {
public:
    void logError(const std::string& text, std::uint32_t colour) override
    {
        errors.push_back(text);
        colours.push_back(colour);
    }
    void addListLine(const std::string& line) override { list.push_back(line); }
    void messageBox(const std::string& text) override { boxes.push_back(text); }
    void clearList() override { list.clear(); }
    void logResult(int e, int w) override { results.emplace_back(e, w); }
    void loadScript(const std::string& path) override { loaded.push_back(path); }
    void openInEditor(const std::string& path) override { opened.push_back(path); }
    void outputFileWritten() override { ++outputNotices; }

    std::vector<std::string> errors;
    std::vector<std::uint32_t> colours;
    std::vector<std::string> list;
    std::vector<std::string> boxes;
    std::vector<std::pair<int, int>> results;
    std::vector<std::string> loaded;
    std::vector<std::string> opened;
    int outputNotices = 0;
};

// Register state in a map; writes merge under the mask, reads apply the mask as the bus gate does.
class RecordingBus : public RegisterBus {
public:
    struct Call {
        char kind;  // 'w' write, 'r' read, 's' sleep, 'c' compare file
        int id, reg, value, mask;
        bool operator==(const Call&) const = default;
    };

    int write(int id, int reg, int value, int mask) override;
    int read(int id, int reg, int mask) override;
    void sleep(int milliseconds) override { calls.push_back({'s', 0, 0, milliseconds, 0}); }
    bool compareFile(const std::string& input, const std::string& output, int chapter, int options) override;

    std::map<std::pair<int, int>, int> registers;
    std::vector<Call> calls;
    std::vector<std::string> compared;  // input, output
    bool compareSaves = true;  // what compareFile answers: whether the comparison file was saved
};

// A fresh folder with script files; removed at the end.
class ScriptFolder {
public:
    ScriptFolder();
    ~ScriptFolder();
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

    std::filesystem::path write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    const std::filesystem::path& path() const { return root_; }

private:
    std::filesystem::path root_;
};

// Commands over a script written into a folder, with the recording host and bus.
struct ScriptSession {
    explicit ScriptSession(const std::string& script, RegisterBus* bus = nullptr);

    // Compiles, ticks or unticks major flags, and refreshes the sub defines.
    void tick(const std::string& flag, bool on);
    std::vector<std::string> run(int outputs);

    ScriptFolder folder;
    RecordingHost host;
    RecordingBus recorder;
    ScriptToolCommands commands;
};

}  // namespace quillet::test
