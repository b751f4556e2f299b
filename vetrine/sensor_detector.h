// CSensorDetector: the detection component's folders, database scan and chapter file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tessel/regcontrol/reg_db_format.h"
#include "tessel/regcontrol/reg_db_loader.h"
#include "tessel/regcontrol/sensor_id_script.h"

namespace vetrine {

// Tables with room for 1052 records; blobs pass through buffers of 640000 bytes.
inline constexpr tessel::RegDBLimits kDetectorLimits{1052, 640000};

class CSensorDetector {
public:
    CSensorDetector();

    // "ZTDB Dir" and "Misc Dir" of the settings store when both are there, else the database and
    // work folders under the user's data folder (the database folder seeded with the sample
    // databases); the work folder is created.
    void InitFolders();
    void SetFolders(std::filesystem::path dbFolder, std::filesystem::path workFolder);

    // Tries the databases in descending name order until one's script runs through the read-back
    // check and, for an archive database, the whole database reads; true when one matched.
    bool Detect();
    // After a match: writes the chapter file from the chosen database; false when it cannot be
    // written.
    bool WriteChapterFile();

    const std::filesystem::path& dbFolder() const { return dbFolder_; }
    const std::filesystem::path& workFolder() const { return workFolder_; }
    const std::filesystem::path& chapterFile() const { return chapterFile_; }
    const std::vector<std::string>& databases() const { return databases_; }
    const std::string& chosen() const { return chosen_; }

private:
    // Writes NRSID.set of the database; false when it is refused or a work file cannot be saved.
    bool loadForDetection(const std::string& path, int type);

    std::filesystem::path dbFolder_;
    std::filesystem::path workFolder_;
    std::filesystem::path chapterFile_;
    std::filesystem::path sideFile_;
    std::vector<std::string> databases_;
    std::string chosen_;
    int chosenType_ = 0;
    int addressWidth_ = 8;
    tessel::RegDBLoader loader_;
    tessel::WorkFileBoxes unsavedBoxes_{"DBDetect"};
};

}  // namespace vetrine
