// Identifying the connected sensor against the register databases of a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tessel/regcontrol/reg_db_format.h"
#include "tessel/regcontrol/sensor_id_script.h"

namespace tessel {

class RegDBLoader;

// The lists of a scan hold this many paths; further files are not tried.
constexpr int kMaxDatabaseFiles = 256;

void SortNamesAscending(std::vector<std::string>& names);
void ReverseNames(std::vector<std::string>& names);
// "*.ztd" files of the folder, tried in descending path order, at most kMaxDatabaseFiles.
std::vector<std::string> ListDatabaseFiles(const std::filesystem::path& dbFolder);
// Whether a signature type is one this system reads (1 text, 2 to 4 archives).
bool IsKnownRegDBType(int type);

class SensorIdentifier {
public:
    // Work files go to appFolder, databases are found in dbFolder (its side file lies there too).
    // With a loader, a matching archive database is loaded into it at once, and one that does not
    // read in full is passed over for the next.
    SensorIdentifier(std::filesystem::path appFolder, std::filesystem::path dbFolder, SensorIdBus& bus,
                     RegDBLoader* loader = nullptr);

    // Tries the databases in descending path order until one's script runs through; 1 when one
    // matched. Every file with a known type joins the valid databases; when some file is no database,
    // "Something Wrong 1" is shown once. A damaged database is reported and not tried; a work file
    // that cannot be saved is said once, whatever number of databases it keeps from being tried.
    int FindSensorDB();
    // Reads the header of a database into the working header and writes its identification script.
    // 1; -1 when the database is refused (the script is then left empty, so no stale script of an
    // earlier database can decide a match); -2 when a work file cannot be saved, said in a box unless
    // said already in this scan.
    int ReadRegDBHeader(const std::filesystem::path& path, int type);
    // After a match: a text database writes "Navro.set" from its chapters; an archive database is
    // loaded into the loader (unless it holds it already) and writes "Navro.set" from its mode
    // chapter function. 1, or -1.
    int LoadSelectedDatabase(RegDBLoader& loader);
    // Writes "Navro.set" from the database at `path` of `type`, an archive one as loaded into `loader`:
    // 1, 0 for an archive without mode chapters (the file left as it was), or -1; a file that cannot be
    // saved is said in a box.
    int WriteNavro(const std::string& path, int type, const RegDBLoader& loader);

    const std::vector<std::string>& foundFiles() const { return found_; }
    const std::vector<std::string>& validDatabases() const { return valid_; }
    const std::string& selectedDatabase() const { return selected_; }
    int selectedType() const { return selectedType_; }
    const RegDBHeader& header() const { return header_; }
    std::filesystem::path scriptPath() const { return appFolder_ / kSensorIdScriptName; }
    std::filesystem::path navroPath() const { return appFolder_ / kNavroFileName; }
    std::filesystem::path sidePath() const { return dbFolder_ / kSideFileName; }

private:
    std::filesystem::path appFolder_;
    std::filesystem::path dbFolder_;
    SensorIdBus& bus_;
    RegDBLoader* loader_;
    std::vector<std::string> found_;
    std::vector<std::string> valid_;
    std::string selected_;
    int selectedType_ = 0;
    RegDBHeader header_;
    WorkFileBoxes unsavedBoxes_;
};

}  // namespace tessel
