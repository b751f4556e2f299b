// The identification script and the mode chapter file of a database.
#include "tessel/regcontrol/sensor_id_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/core/file_replace.h"
#include "platform/core/ui_hooks.h"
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

// No script of an earlier database may decide a match for one that was refused: its script is saved
// empty.
void emptyScript(const fs::path& scriptPath)
{
    // The callers return a failure anyway, so the result of this save is not looked at.
    platform::replaceFile(scriptPath, {});
}

// The blob goes to the script through the temporary file: no fault, or the file that failed (the
// side file for a blob it cannot give back).
WorkFileFault appendBlob(std::FILE* out, const BlobSideFile& side, const BlobRef& ref, const fs::path& tempPath)
{
    std::vector<std::uint8_t> blob;
    if (!side.read(ref, blob, ref.length))
        return {side.path(), EIO};
    // Without a closing newline the next script line would run on from the blob's last one. An
    // empty blob adds nothing.
    if (!blob.empty() && blob.back() != '\n')
        blob.push_back('\n');
    const std::string_view bytes(reinterpret_cast<const char*>(blob.data()), blob.size());
    // The same temporary file is replaced for each blob and is left in place afterwards.
    if (const int saved = platform::replaceFile(tempPath, bytes); saved != 0)
        return {tempPath, saved};
    if (AppendFileTo(out, tempPath.string()) != 1)
        return {tempPath, EIO};
    return {};
}

// The script saved whole: no fault, or the file that failed; a script that stops half way never
// takes the place of the old one.
WorkFileFault saveSensorIdScript(const RegDBHeader& header, const BlobSideFile& side, const fs::path& scriptPath,
                                 const fs::path& tempPath, bool blankLineBeforeGroup)
{
    platform::ReplacingFile script(scriptPath);
    std::FILE* out = script.stream();
    if (!out)
        return {scriptPath, script.error()};
    // Group 0 gives only its script, which opens the file; groups 1 to 6 also get the device and
    // check lines.
    WorkFileFault fault = appendBlob(out, side, header.groups[0].script, tempPath);
    // Stops at the first fault, so the result names the file that failed first.
    for (int i = 1; i <= 6 && !fault.failed(); ++i) {
        const RegDBHeaderGroup& g = header.groups[i];
        if (blankLineBeforeGroup)
            std::fputs("\n", out);
        // RunSensorIdScript passes these lines to writeDriver, which puts the device id in place
        // before the check that follows.
        for (int k = 0; k < 3; ++k)
            std::fprintf(out, "88 00 %x\n", static_cast<unsigned>(g.deviceId));
        // Adding 1 to an even device id makes it odd, which RunSensorIdScript takes as a read and
        // compare. Device 0x42, register 0x0A, value 0x26 and mask 0xFF give "43 a 26 ff".
        std::fprintf(out, "%x %x %x %x\n", static_cast<unsigned>(g.deviceId) + 1u, static_cast<unsigned>(g.reg),
                     static_cast<unsigned>(g.value), static_cast<unsigned>(g.mask));
        fault = appendBlob(out, side, g.script, tempPath);
    }
    if (fault.failed())
        return fault;
    return {scriptPath, script.commit()};
}

}  // namespace

int WriteBlobFile(const std::vector<std::uint8_t>& data, const fs::path& path, int* error)
{
    platform::ReplacingFile file(path);
    file.write(data.data(), data.size());
    return saved(file.commit(), error);
}

void WorkFileBoxes::say(const WorkFileFault& fault)
{
    // A path is reported once per object, even if it fails again with a different error.
    if (!fault.failed() || std::find(said_.begin(), said_.end(), fault.path) != said_.end())
        return;
    said_.push_back(fault.path);
    platform::messageBox(platform::saveFailedText(fault.path.string(), fault.error), caption_,
                         platform::MB_OK | platform::MB_ICONWARNING);
}

int WriteSensorIdScript(const RegDBHeader& header, const BlobSideFile& side, const fs::path& scriptPath,
                        const fs::path& tempPath, bool blankLineBeforeGroup)
{
    return saveSensorIdScript(header, side, scriptPath, tempPath, blankLineBeforeGroup).failed() ? -1 : 1;
}

int WriteSensorIdScriptFromDB(const fs::path& dbPath, int type, const fs::path& sidePath, const RegDBLimits& limits,
                              const fs::path& scriptPath, const fs::path& tempPath, bool blankLineBeforeGroup,
                              RegDBHeader& header, std::string* error, WorkFileFault* unsaved)
{
    // Starts as no fault on the side file. Creating and committing that file can set the error,
    // while reading the database is not given it; this is how -1 for a refused database is told
    // from -2 for a file that could not be saved.
    WorkFileFault fault{sidePath, 0};
    RegDBData data;
    std::unique_ptr<BlobSideFile> side = BlobSideFile::create(sidePath, error, &fault.error);
    // The order matters: the header read is handed the side file, and the script is later built
    // from blobs read back out of it, so the commit comes in between.
    if (side && ReadRegDBHeader(dbPath, type, *side, data, limits, error) && side->commit(error, &fault.error)) {
        // The caller's header changes only after a good read, and it stays changed if saving the
        // script then fails with -2.
        header = data.header;
        fault = saveSensorIdScript(header, *side, scriptPath, tempPath, blankLineBeforeGroup);
        if (!fault.failed())
            return 1;
    } else {
        emptyScript(scriptPath);
    }
    if (!fault.failed())
        return -1;
    if (unsaved)
        *unsaved = fault;
    return -2;
}

int WriteSensorIdScriptFromText(const fs::path& dbPath, const fs::path& scriptPath, WorkFileFault* unsaved)
{
    const FilePtr in = openFile(dbPath, "r");
    if (!in) {
        emptyScript(scriptPath);
        return -1;
    }
    platform::ReplacingFile script(scriptPath);
    std::FILE* out = script.stream();
    std::string line;
    // The first line is the database's head line and is not part of the script, so it is read and
    // dropped.
    if (out && readLine(in.get(), line)) {
        // The rest of an overlong first line still belongs to it.
        while (!line.empty() && line.back() != '\n' && readLine(in.get(), line)) {
        }
        // Ends before the first chapter line, which is where WriteNavroFromText starts, so the two
        // outputs do not overlap.
        while (readLine(in.get(), line) && !isChapterLine(line))
            writeLine(out, line);
    }
    // With no stream the copying above is skipped, and this result decides between 1 and -2.
    const int failed = script.commit();
    if (failed == 0)
        return 1;
    if (unsaved)
        *unsaved = {scriptPath, failed};
    return -2;
}

// Gives 1 when no check fails, which includes a script without check lines, -1 at the first
// mismatch and -2 when the script cannot be opened. Lines before a mismatch have already been sent
// to the bus.
int RunSensorIdScript(const fs::path& scriptPath, SensorIdBus& bus)
{
    const FilePtr in = openFile(scriptPath, "r");
    if (!in)
        return -2;
    std::string line;
    while (readLine(in.get(), line)) {
        if (line.empty() || !std::isxdigit(static_cast<unsigned char>(line[0])))
            continue;
        // A line with only three numbers keeps this mask, so its low 16 bits are compared.
        unsigned id = 0, reg = 0, value = 0, mask = 0xFFFF;
        if (std::sscanf(line.c_str(), "%x %x %x %x", &id, &reg, &value, &mask) < 3)
            continue;
        const int device = static_cast<int>(id);
        // The device id picks the action: 0x88 goes to the driver, another odd id is a check, and
        // the rest are register writes.
        if (device == 0x88) {
            bus.writeDriver(static_cast<int>(reg), static_cast<int>(value));
        } else if (device > 0 && (device & 1)) {
            int read = 0;
            // Three reads are made and only the last one is compared.
            for (int k = 0; k < 3; ++k)
                read = bus.readRBUS(device, static_cast<int>(reg));
            // Bits outside the mask are ignored on both sides: with mask 0xF0 a read of 0x26
            // matches 0x2F.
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
    // Cleared first, so -1 with error 0 means the database could not be opened, and -1 with
    // another error means the save failed.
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
        // Stays true from the first chapter line on, so that line and all after it are copied. A
        // text without chapters saves an empty file.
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
    // The count and the array size are separate values, so the walk stops at the smaller one.
    for (int i = 0; i < data.functionCount && i < static_cast<int>(data.functions.size()); ++i) {
        const RegDBFunctionRecord& f = data.functions[i];
        // The first flagged function with a non-empty first sample is used; later ones are not
        // looked at.
        if (!(f.flags & kRegDBModeChapterFlag) || f.samples[0].length <= 0)
            continue;
        std::vector<std::uint8_t> blob;
        // The error stays 0 here, which tells an unreadable blob from a failed save.
        if (!loader.ReadDBBlob(f.samples[0], blob))
            return -1;
        return WriteBlobFile(blob, navroPath, error);
    }
    // No function qualified, and the file at navroPath has not been touched.
    return 0;
}

}  // namespace tessel
