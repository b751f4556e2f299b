// Test helpers for the script tool.
#include "quillet_fixture.h"

#include <fstream>
#include <random>
#include <sstream>

namespace quillet::test {

int RecordingBus::write(int id, int reg, int value, int mask)
{
    calls.push_back({'w', id, reg, value, mask});
    int& r = registers[{id, reg}];
    // A mask whose low byte is ff replaces the whole register; any other mask keeps the bits
    // outside it. With 0x3a stored, value 0x05 under mask 0x0f gives 0x35.
    r = (mask & 0xFF) == 0xFF ? value : ((value & mask) | (r & ~mask));
    return 1;
}

int RecordingBus::read(int id, int reg, int mask)
{
    calls.push_back({'r', id, reg, 0, mask});
    const auto it = registers.find({id, reg});
    const int value = it == registers.end() ? 0 : it->second;
    // Full masks return the register unshifted. A zero mask has to leave here too, because the
    // loop below looks for a set bit.
    if (mask == 0xFF || mask == 0xFFFF || mask == 0)
        return value;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // The field is moved down to bit 0: 0x3a read under mask 0xf0 has shift 4 and gives 3.
    return (value & mask) >> shift;
}

bool RecordingBus::compareFile(const std::string& input, const std::string& output, int chapter, int options)
{
    calls.push_back({'c', 0, 0, chapter, options});
    // Only the latest pair of paths is kept, while calls keeps the chapter and options of each
    // comparison, in the value and mask fields.
    compared = {input, output};
    return compareSaves;
}

ScriptFolder::ScriptFolder()
{
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("quillet-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
}

ScriptFolder::~ScriptFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path ScriptFolder::write(const std::string& name, const std::string& text) const
{
    const auto path = root_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string ScriptFolder::read(const std::string& name) const
{
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The commands keep working with the folder, host and recorder, so those members are declared, and
// therefore built, before them. A bus passed by the caller takes the recorder's place, and calls
// then stays empty.
ScriptSession::ScriptSession(const std::string& script, RegisterBus* bus)
    : commands(bus != nullptr ? bus : &recorder, &host, folder.path(), ScriptScrambler::DefaultTable())
{
    commands.SetScriptPath(folder.write("main.ztt", script).string());
}

void ScriptSession::tick(const std::string& flag, bool on)
{
    auto& major = commands.majorDefines();
    for (int i = 0; i < major.GetCount(); ++i) {
        if (major.GetName(i) == flag && major.GetKind(i) == DefineFlag)
            major.SetEnabled(i, on ? 1 : 0);
    }
    commands.RefreshSubDefines();
}

std::vector<std::string> ScriptSession::run(int outputs)
{
    commands.Run(ScriptToolCommands::RunMode, outputs);
    return host.list;
}

}  // namespace quillet::test
