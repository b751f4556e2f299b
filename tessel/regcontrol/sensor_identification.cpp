// Identifying the connected sensor against the register databases of a folder.
#include "tessel/regcontrol/sensor_identification.h"

#include <algorithm>

#include "platform/core/file_replace.h"
#include "platform/core/ui_hooks.h"
#include "tessel/regcontrol/file_utils.h"
#include "tessel/regcontrol/reg_db_file.h"
#include "tessel/regcontrol/reg_db_loader.h"
#include "tessel/regcontrol/text_file.h"

namespace tessel {
namespace fs = std::filesystem;

// Finds the database whose identification script the connected sensor passes. FindSensorDB lists
// the folder, and for a file of a known type ReadRegDBHeader refills header_ and replaces the one
// script file, which is then run over the bus; the first match is kept in selected_ and
// selectedType_. LoadSelectedDatabase reads those two, so it belongs after a scan, and it ends by
// writing the chapter file. The tries share header_, the script and the side file, so a further
// ReadRegDBHeader call overwrites what a match left there.
void SortNamesAscending(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end());
}

void ReverseNames(std::vector<std::string>& names)
{
    std::reverse(names.begin(), names.end());
}

std::vector<std::string> ListDatabaseFiles(const fs::path& dbFolder)
{
    std::vector<std::string> files;
    FindFolderFilesToList(dbFolder.string(), "/*.ztd", &files);
    SortNamesAscending(files);
    ReverseNames(files);
    // The cut comes after the reversal, so the highest paths stay: of 300 files the 44 lowest in
    // path order are dropped.
    if (files.size() > static_cast<std::size_t>(kMaxDatabaseFiles))
        files.resize(kMaxDatabaseFiles);
    return files;
}

bool IsKnownRegDBType(int type)
{
    return type >= kRegDBTypeText && type <= kRegDBTypeV4;
}

SensorIdentifier::SensorIdentifier(fs::path appFolder, fs::path dbFolder, SensorIdBus& bus, RegDBLoader* loader)
    : appFolder_(std::move(appFolder)),
      dbFolder_(std::move(dbFolder)),
      bus_(bus),
      loader_(loader),
      unsavedBoxes_("Register Database")
{
}

int SensorIdentifier::FindSensorDB()
{
    found_ = ListDatabaseFiles(dbFolder_);
    valid_.clear();
    selected_.clear();
    selectedType_ = 0;
    unsavedBoxes_.clear();
    for (const std::string& path : found_) {
        const int type = GetRegDBType(path);
        if (!IsKnownRegDBType(type))
            continue;
        valid_.push_back(path);
        // Once a database is selected the rest are only type-checked and listed, because the test
        // stops before ReadRegDBHeader; header_ and the script thus stay those of the match.
        if (!selected_.empty() || ReadRegDBHeader(path, type) != 1)
            continue;
        bus_.writeDriver(0x13, header_.addressWidth() == 16 ? 2 : 0);
        // The load comes last, so only a database whose script passed reaches the loader. If the
        // load fails, selected_ stays empty and the loop tries the next file.
        if (RunSensorIdScript(scriptPath(), bus_) > 0 &&
            (!loader_ || type == kRegDBTypeText || loader_->LoadRegDB(path, type, sidePath()) == 1)) {
            selected_ = path;
            selectedType_ = type;
        }
    }
    // Each file of a known type was pushed once, so the sizes differ exactly when some file was
    // skipped for its type.
    if (valid_.size() != found_.size())
        platform::messageBox("Something Wrong 1");
    return selected_.empty() ? 0 : 1;
}

int SensorIdentifier::ReadRegDBHeader(const fs::path& path, int type)
{
    // Starting from an empty header keeps groups of the database tried before out of this one.
    header_ = RegDBHeader{};
    if (type == kRegDBTypeText) {
        TextDBHeadLine head;
        if (ReadTextDBHeadLine(path, head)) {
            header_.groups[0].deviceId = head.signature;
            header_.groups[0].reg = head.type;
            header_.groups[0].value = head.addressWidth;
            header_.strings[0] = head.name;
        }
    }
    std::string error;
    WorkFileFault unsaved;
    const int result = type == kRegDBTypeText
        ? WriteSensorIdScriptFromText(path, scriptPath(), &unsaved)
        : WriteSensorIdScriptFromDB(path, type, sidePath(), RegDBLimits{}, scriptPath(),
                                    appFolder_ / kSensorIdTempName, false, header_, &error, &unsaved);
    // A work file that cannot be saved is no fault of the database, and is the same for every one
    // tried. A text database that cannot be opened is not said: it passed the type test a moment ago.
    if (result == -2)
        unsavedBoxes_.say(unsaved);
    else if (result != 1 && type != kRegDBTypeText)
        platform::messageBox(BadRegDBMessage(path, error), "Register Database", platform::MB_OK | platform::MB_ICONERROR);
    return result;
}

int SensorIdentifier::LoadSelectedDatabase(RegDBLoader& loader)
{
    if (selected_.empty())
        return -1;
    // A scan that was given this same loader has already loaded the match, and comparing the paths
    // saves a second load.
    const bool held = loader.loaded() && loader.path() == fs::path(selected_);
    if (selectedType_ != kRegDBTypeText && !held && loader.LoadRegDB(selected_, selectedType_, sidePath()) != 1)
        return -1;
    return WriteNavro(selected_, selectedType_, loader) < 0 ? -1 : 1;
}

int SensorIdentifier::WriteNavro(const std::string& path, int type, const RegDBLoader& loader)
{
    int error = 0;
    const int result = type == kRegDBTypeText ? WriteNavroFromText(path, navroPath(), &error)
                                              : WriteNavroFromDB(loader, navroPath(), &error);
    // A -1 with error still 0 means the source could not be read, and that case gets no box here.
    if (error != 0)
        platform::messageBox(platform::saveFailedText(navroPath().string(), error), "Register Database",
                             platform::MB_OK | platform::MB_ICONWARNING);
    return result;
}

}  // namespace tessel
