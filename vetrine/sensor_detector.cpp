// CSensorDetector: the detection component's folders, database scan and chapter file.
#include "vetrine/sensor_detector.h"

#include <cstdio>

#include "platform/core/file_replace.h"
#include "platform/core/instance.h"
#include "platform/core/ui_hooks.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tessel/regcontrol/file_utils.h"
#include "tessel/regcontrol/reg_db_file.h"
#include "tessel/regcontrol/reg_db_folders.h"
#include "tessel/regcontrol/sensor_id_script.h"
#include "tessel/regcontrol/sensor_identification.h"
#include "tessel/regcontrol/user_reg_key.h"

namespace vetrine {
namespace fs = std::filesystem;

CSensorDetector::CSensorDetector() : loader_(kDetectorLimits) {}

void CSensorDetector::SetFolders(fs::path dbFolder, fs::path workFolder)
{
    dbFolder_ = std::move(dbFolder);
    workFolder_ = std::move(workFolder);
    chapterFile_ = workFolder_ / tessel::kNavroFileName;
    sideFile_ = dbFolder_ / tessel::kSideFileName;
    tessel::CreateFolderPath(workFolder_.string());
}

void CSensorDetector::InitFolders()
{
    // A folder the settings leave empty or unset takes its default in the user's data folder: an
    // empty path would mean whatever folder the hosting process happens to run in.
    tessel::CUserRegKey key(tessel::kZTDBKeyPath);
    const bool open = key.Open();
    std::string dbDir, miscDir;
    if (!open || !key.ReadString(tessel::kZTDBDirValue, dbDir))
        dbDir.clear();
    if (!open || !key.ReadString(tessel::kMiscDirValue, miscDir))
        miscDir.clear();
    const fs::path base = platform::dataDir();
    if (dbDir.empty()) {
        dbDir = (base / "ZTDB").string();
        tessel::SeedSampleDatabases(dbDir);
    }
    if (miscDir.empty())
        miscDir = (base / "ZTWorking" / "MISC").string();
    SetFolders(dbDir, miscDir);
}

bool CSensorDetector::loadForDetection(const std::string& path, int type)
{
    const fs::path script = workFolder_ / tessel::kSensorIdScriptName;
    if (type == tessel::kRegDBTypeText) {
        tessel::TextDBHeadLine head;
        addressWidth_ = tessel::ReadTextDBHeadLine(path, head) ? head.addressWidth : 8;
    }
    std::string error;
    tessel::WorkFileFault unsaved;
    tessel::RegDBHeader header;
    const int result = type == tessel::kRegDBTypeText
        ? tessel::WriteSensorIdScriptFromText(path, script, &unsaved)
        : tessel::WriteSensorIdScriptFromDB(path, type, sideFile_, kDetectorLimits, script,
                                            workFolder_ / tessel::kSensorIdTempName, true, header, &error, &unsaved);
    if (result != 1) {
        // Its script is left empty or as it was, and neither may decide a match: it is not tried. A work
        // file that cannot be saved is said once a detection; of a database, only an archive's refusal.
        if (result == -2)
            unsavedBoxes_.say(unsaved);
        else if (type != tessel::kRegDBTypeText)
            platform::messageBox(tessel::BadRegDBMessage(path, error), "DBDetect",
                                 platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    if (type != tessel::kRegDBTypeText)
        addressWidth_ = header.addressWidth();
    return true;
}

bool CSensorDetector::Detect()
{
    InitRBUSDriverMaster(MasterInitCode);
    const std::vector<std::string> files = tessel::ListDatabaseFiles(dbFolder_);
    databases_.clear();
    chosen_.clear();
    chosenType_ = 0;
    unsavedBoxes_.clear();
    // The debug file is saved whole when detection ends; when it cannot be, detection goes on without
    // it and the old one stays.
    platform::ReplacingFile debugFile(workFolder_ / "NRSID.dbg2");
    std::FILE* log = debugFile.stream();
    if (log) {
        std::fprintf(log, "Found db# : %d\n", static_cast<int>(files.size()));
        for (const std::string& path : files)
            std::fprintf(log, "%s\n", path.c_str());
    }
    for (const std::string& path : files) {
        const int type = tessel::GetRegDBType(path);
        if (!tessel::IsKnownRegDBType(type))
            continue;
        databases_.push_back(path);
        if (log)
            std::fprintf(log, "checking: %s\n", path.c_str());
        if (!chosen_.empty() || !loadForDetection(path, type))
            continue;
        SetRBUSAddrLength(addressWidth_ == 16 ? 16 : 8);
        const int result = RWRegFileVer6((workFolder_ / tessel::kSensorIdScriptName).string(),
                                         (workFolder_ / "NRSID.dbg").string(), 0, 0);
        // A match whose database cannot be read in full offers no modes: the next database is tried.
        if (result > 0 && (type == tessel::kRegDBTypeText || loader_.LoadRegDB(path, type, sideFile_) == 1)) {
            if (log)
                std::fprintf(log, "Found: %s\n", path.c_str());
            chosen_ = path;
            chosenType_ = type;
        }
    }
    debugFile.commit();
    if (databases_.size() != files.size())
        platform::messageBox("Something Wrong 1");
    return !chosen_.empty();
}

bool CSensorDetector::WriteChapterFile()
{
    if (chosen_.empty())
        return false;
    int error = 0;
    const bool written = chosenType_ == tessel::kRegDBTypeText
        ? tessel::WriteNavroFromText(chosen_, chapterFile_, &error) == 1
        : tessel::WriteNavroFromDB(loader_, chapterFile_, &error) >= 0;
    if (error != 0)
        platform::messageBox(platform::saveFailedText(chapterFile_.string(), error), "DBDetect",
                             platform::MB_OK | platform::MB_ICONWARNING);
    return written;
}

}  // namespace vetrine
