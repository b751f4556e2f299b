// The identification script and the mode chapter file of a database.
#include "tessel/regcontrol/sensor_id_script.h"

#include <cctype>
#include <cstdio>

#include "tessel/regcontrol/file_utils.h"
#include "tessel/regcontrol/reg_db_file.h"
#include "tessel/regcontrol/reg_db_loader.h"
#include "tessel/regcontrol/text_file.h"

namespace tessel {
namespace fs = std::filesystem;

int WriteBlobFile(const std::vector<std::uint8_t>& data, const fs::path& path)
{
    const FilePtr f = openFile(path, "wb");
    if (!f)
        return -1;
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size())
        return -1;
    return 1;
}

namespace {

bool appendBlob(std::FILE* out, const BlobSideFile& side, const BlobRef& ref, const fs::path& tempPath)
{
    std::vector<std::uint8_t> blob;
    if (!side.read(ref, blob, ref.length))
        return false;
    if (!blob.empty() && blob.back() != '\n')
        blob.push_back('\n');
    return WriteBlobFile(blob, tempPath) == 1 && AppendFileTo(out, tempPath.string()) == 1;
}

}  // namespace

int WriteSensorIdScript(const RegDBHeader& header, const BlobSideFile& side, const fs::path& scriptPath,
                        const fs::path& tempPath, bool blankLineBeforeGroup)
{
    bool ok = false;
    {
        const FilePtr out = openFile(scriptPath, "w");
        if (!out)
            return -1;
        ok = appendBlob(out.get(), side, header.groups[0].script, tempPath);
        for (int i = 1; i <= 6 && ok; ++i) {
            const RegDBHeaderGroup& g = header.groups[i];
            if (blankLineBeforeGroup)
                std::fputs("\n", out.get());
            for (int k = 0; k < 3; ++k)
                std::fprintf(out.get(), "88 00 %x\n", static_cast<unsigned>(g.deviceId));
            std::fprintf(out.get(), "%x %x %x %x\n", static_cast<unsigned>(g.deviceId) + 1u,
                         static_cast<unsigned>(g.reg), static_cast<unsigned>(g.value), static_cast<unsigned>(g.mask));
            ok = appendBlob(out.get(), side, g.script, tempPath);
        }
    }
    if (ok)
        return 1;
    // A script that stopped half way must not decide a match.
    const FilePtr truncated = openFile(scriptPath, "w");
    return -1;
}

int WriteSensorIdScriptFromDB(const fs::path& dbPath, int type, const fs::path& sidePath, const RegDBLimits& limits,
                              const fs::path& scriptPath, const fs::path& tempPath, bool blankLineBeforeGroup,
                              RegDBHeader& header, std::string* error)
{
    RegDBData data;
    std::unique_ptr<BlobSideFile> side = BlobSideFile::create(sidePath, error);
    if (side && ReadRegDBHeader(dbPath, type, *side, data, limits, error) && side->commit(error)) {
        header = data.header;
        if (WriteSensorIdScript(header, *side, scriptPath, tempPath, blankLineBeforeGroup) == 1)
            return 1;
        if (error)
            *error = "cannot write '" + scriptPath.string() + "'";
    }
    const FilePtr emptied = openFile(scriptPath, "w");
    return -1;
}

int WriteSensorIdScriptFromText(const fs::path& dbPath, const fs::path& scriptPath)
{
    const FilePtr out = openFile(scriptPath, "w");
    const FilePtr in = openFile(dbPath, "r");
    if (!out || !in)
        return -1;
    std::string line;
    if (!readLine(in.get(), line))
        return 1;
    // The rest of an overlong first line still belongs to it.
    while (!line.empty() && line.back() != '\n' && readLine(in.get(), line)) {
    }
    while (readLine(in.get(), line) && !isChapterLine(line))
        writeLine(out.get(), line);
    return 1;
}

int RunSensorIdScript(const fs::path& scriptPath, SensorIdBus& bus)
{
    const FilePtr in = openFile(scriptPath, "r");
    if (!in)
        return -2;
    std::string line;
    while (readLine(in.get(), line)) {
        if (line.empty() || !std::isxdigit(static_cast<unsigned char>(line[0])))
            continue;
        unsigned id = 0, reg = 0, value = 0, mask = 0xFFFF;
        if (std::sscanf(line.c_str(), "%x %x %x %x", &id, &reg, &value, &mask) < 3)
            continue;
        const int device = static_cast<int>(id);
        if (device == 0x88) {
            bus.writeDriver(static_cast<int>(reg), static_cast<int>(value));
        } else if (device > 0 && (device & 1)) {
            int read = 0;
            for (int k = 0; k < 3; ++k)
                read = bus.readRBUS(device, static_cast<int>(reg));
            if ((static_cast<unsigned>(read) & mask) != (value & mask))
                return -1;
        } else {
            bus.writeRBUS(device, static_cast<int>(reg), static_cast<int>(value));
        }
    }
    return 1;
}

int WriteNavroFromText(const fs::path& dbPath, const fs::path& navroPath)
{
    const FilePtr in = openFile(dbPath, "r");
    if (!in)
        return -1;
    const FilePtr out = openFile(navroPath, "w");
    if (!out)
        return -1;
    std::string line;
    bool copying = false;
    while (readLine(in.get(), line)) {
        copying = copying || isChapterLine(line);
        if (copying)
            writeLine(out.get(), line);
    }
    return 1;
}

int WriteNavroFromDB(const RegDBLoader& loader, const fs::path& navroPath)
{
    const RegDBData& data = loader.data();
    for (int i = 0; i < data.functionCount && i < static_cast<int>(data.functions.size()); ++i) {
        const RegDBFunctionRecord& f = data.functions[i];
        if (!(f.flags & kRegDBModeChapterFlag) || f.samples[0].length <= 0)
            continue;
        std::vector<std::uint8_t> blob;
        if (!loader.ReadDBBlob(f.samples[0], blob))
            return -1;
        return WriteBlobFile(blob, navroPath);
    }
    return 0;
}

}  // namespace tessel
