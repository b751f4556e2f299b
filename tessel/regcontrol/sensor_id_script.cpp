// The identification script and the mode chapter file of a database.
#include "tessel/regcontrol/sensor_id_script.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/core/file_replace.h"
#include "tessel/regcontrol/file_utils.h"
#include "tessel/regcontrol/reg_db_file.h"
#include "tessel/regcontrol/reg_db_loader.h"
#include "tessel/regcontrol/text_file.h"

namespace tessel {
namespace fs = std::filesystem;

namespace {

// 1 for a save that went through, else -1 with its error in `error`.
int saved(int failed, int* error)
{
    if (error)
        *error = failed;
    return failed == 0 ? 1 : -1;
}

// Why the script was not saved, as the box about its database gives it.
std::string scriptNotSaved(const fs::path& scriptPath, int error)
{
    return "cannot write '" + scriptPath.string() + "': " + platform::fileErrorText(error);
}

// No script of an earlier database may decide a match for one that was refused: its script is saved
// empty.
void emptyScript(const fs::path& scriptPath)
{
    platform::replaceFile(scriptPath, {});
}

// The blob goes to the script through the temporary file: 0, or the errno of the failure (EIO for a
// blob the side file cannot give back).
int appendBlob(std::FILE* out, const BlobSideFile& side, const BlobRef& ref, const fs::path& tempPath)
{
    std::vector<std::uint8_t> blob;
    if (!side.read(ref, blob, ref.length))
        return EIO;
    if (!blob.empty() && blob.back() != '\n')
        blob.push_back('\n');
    const std::string_view bytes(reinterpret_cast<const char*>(blob.data()), blob.size());
    if (const int saved = platform::replaceFile(tempPath, bytes); saved != 0)
        return saved;
    return AppendFileTo(out, tempPath.string()) == 1 ? 0 : EIO;
}

// The script saved whole: 0, or the errno of the failure; one that stops half way never takes the
// place of the old one.
int saveSensorIdScript(const RegDBHeader& header, const BlobSideFile& side, const fs::path& scriptPath,
                       const fs::path& tempPath, bool blankLineBeforeGroup)
{
    platform::ReplacingFile script(scriptPath);
    std::FILE* out = script.stream();
    if (!out)
        return script.error();
    int failed = appendBlob(out, side, header.groups[0].script, tempPath);
    for (int i = 1; i <= 6 && failed == 0; ++i) {
        const RegDBHeaderGroup& g = header.groups[i];
        if (blankLineBeforeGroup)
            std::fputs("\n", out);
        for (int k = 0; k < 3; ++k)
            std::fprintf(out, "88 00 %x\n", static_cast<unsigned>(g.deviceId));
        std::fprintf(out, "%x %x %x %x\n", static_cast<unsigned>(g.deviceId) + 1u, static_cast<unsigned>(g.reg),
                     static_cast<unsigned>(g.value), static_cast<unsigned>(g.mask));
        failed = appendBlob(out, side, g.script, tempPath);
    }
    return failed != 0 ? failed : script.commit();
}

}  // namespace

int WriteBlobFile(const std::vector<std::uint8_t>& data, const fs::path& path, int* error)
{
    platform::ReplacingFile file(path);
    file.write(data.data(), data.size());
    return saved(file.commit(), error);
}

int WriteSensorIdScript(const RegDBHeader& header, const BlobSideFile& side, const fs::path& scriptPath,
                        const fs::path& tempPath, bool blankLineBeforeGroup)
{
    return saveSensorIdScript(header, side, scriptPath, tempPath, blankLineBeforeGroup) == 0 ? 1 : -1;
}

int WriteSensorIdScriptFromDB(const fs::path& dbPath, int type, const fs::path& sidePath, const RegDBLimits& limits,
                              const fs::path& scriptPath, const fs::path& tempPath, bool blankLineBeforeGroup,
                              RegDBHeader& header, std::string* error)
{
    RegDBData data;
    std::unique_ptr<BlobSideFile> side = BlobSideFile::create(sidePath, error);
    if (!side || !ReadRegDBHeader(dbPath, type, *side, data, limits, error) || !side->commit(error)) {
        emptyScript(scriptPath);
        return -1;
    }
    header = data.header;
    const int failed = saveSensorIdScript(header, *side, scriptPath, tempPath, blankLineBeforeGroup);
    if (failed == 0)
        return 1;
    if (error)
        *error = scriptNotSaved(scriptPath, failed);
    return -1;
}

int WriteSensorIdScriptFromText(const fs::path& dbPath, const fs::path& scriptPath, std::string* error)
{
    const FilePtr in = openFile(dbPath, "r");
    if (!in) {
        emptyScript(scriptPath);
        return -1;
    }
    platform::ReplacingFile script(scriptPath);
    std::FILE* out = script.stream();
    std::string line;
    if (out && readLine(in.get(), line)) {
        // The rest of an overlong first line still belongs to it.
        while (!line.empty() && line.back() != '\n' && readLine(in.get(), line)) {
        }
        while (readLine(in.get(), line) && !isChapterLine(line))
            writeLine(out, line);
    }
    const int failed = script.commit();
    if (failed != 0 && error)
        *error = scriptNotSaved(scriptPath, failed);
    return failed == 0 ? 1 : -1;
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

int WriteNavroFromText(const fs::path& dbPath, const fs::path& navroPath, int* error)
{
    if (error)
        *error = 0;
    const FilePtr in = openFile(dbPath, "r");
    if (!in)
        return -1;
    platform::ReplacingFile navro(navroPath);
    std::FILE* out = navro.stream();
    std::string line;
    bool copying = false;
    while (out && readLine(in.get(), line)) {
        copying = copying || isChapterLine(line);
        if (copying)
            writeLine(out, line);
    }
    return saved(navro.commit(), error);
}

int WriteNavroFromDB(const RegDBLoader& loader, const fs::path& navroPath, int* error)
{
    if (error)
        *error = 0;
    const RegDBData& data = loader.data();
    for (int i = 0; i < data.functionCount && i < static_cast<int>(data.functions.size()); ++i) {
        const RegDBFunctionRecord& f = data.functions[i];
        if (!(f.flags & kRegDBModeChapterFlag) || f.samples[0].length <= 0)
            continue;
        std::vector<std::uint8_t> blob;
        if (!loader.ReadDBBlob(f.samples[0], blob))
            return -1;
        return WriteBlobFile(blob, navroPath, error);
    }
    return 0;
}

}  // namespace tessel
