// The identification script "NRSID.set" and the mode chapter file "Navro.set" of a database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tessel/regcontrol/blob_side_file.h"
#include "tessel/regcontrol/reg_db_format.h"

namespace tessel {

class RegDBLoader;

constexpr const char* kSensorIdScriptName = "NRSID.set";
constexpr const char* kSensorIdTempName = "TmpSSID.tmp";
constexpr const char* kNavroFileName = "Navro.set";

// The register calls an identification script makes.
class SensorIdBus {
public:
    virtual ~SensorIdBus() = default;
    virtual void writeDriver(int reg, int value) = 0;
    virtual int readRBUS(int id, int reg) = 0;
    virtual void writeRBUS(int id, int reg, int value) = 0;
};

// Where a file cannot be saved, `error` below takes the save's error (else 0), which
// platform::saveFailedText words: it may say the file is damaged and name the copy of its old content.

// A work file of identification (the script, its temporary file, the side file) that could not be
// saved, and the save's error. It fails every database alike: no fault of the database being tried.
struct WorkFileFault {
    std::filesystem::path path;
    int error = 0;
    bool failed() const { return error != 0; }
};

// Says each work file that cannot be saved in one box, however many databases a scan tries with it.
class WorkFileBoxes {
public:
    explicit WorkFileBoxes(std::string caption) : caption_(std::move(caption)) {}
    // A new scan: a file said before is said again.
    void clear() { said_.clear(); }
    void say(const WorkFileFault& fault);

private:
    std::string caption_;
    std::vector<std::filesystem::path> said_;
};

// Saves the bytes as the whole file; 1, or -1 when it cannot be saved.
int WriteBlobFile(const std::vector<std::uint8_t>& data, const std::filesystem::path& path, int* error = nullptr);

// Writes the script of an archive header: the prefix script, then per identification group three
// lines selecting its device in the driver, its read check and its script. A blob that does not end
// its last line gets a line end, so the next line is never glued to it. blankLineBeforeGroup gives
// the detection component's layout. The script is saved whole: 1, or -1 when a file cannot be written
// or a blob not read back.
int WriteSensorIdScript(const RegDBHeader& header, const BlobSideFile& side, const std::filesystem::path& scriptPath,
                        const std::filesystem::path& tempPath, bool blankLineBeforeGroup = false);
// Reads the header of an archive database (types 2 to 4), its blobs into a new side file at
// sidePath, and saves its script whole. 1; -1 with *error when the database is refused (the script
// then saved empty, so that no script of an earlier database can decide a match); -2 with *unsaved
// when a work file cannot be saved.
int WriteSensorIdScriptFromDB(const std::filesystem::path& dbPath, int type, const std::filesystem::path& sidePath,
                              const RegDBLimits& limits, const std::filesystem::path& scriptPath,
                              const std::filesystem::path& tempPath, bool blankLineBeforeGroup, RegDBHeader& header,
                              std::string* error, WorkFileFault* unsaved);
// The lines after the first up to the first "@@" line, saved whole. 1; -1 when the database cannot
// be opened (the script is then saved empty); -2 with *unsaved when the script cannot be saved.
int WriteSensorIdScriptFromText(const std::filesystem::path& dbPath, const std::filesystem::path& scriptPath,
                                WorkFileFault* unsaved = nullptr);

// Runs a script against the sensor: 1 when every check passed, -1 at the first mismatch, -2 when
// the file cannot be opened. Lines beginning with '#' and lines without three numbers are skipped.
int RunSensorIdScript(const std::filesystem::path& scriptPath, SensorIdBus& bus);

// "Navro.set" from a text database: its lines from the first "@@" line on, saved whole. 1, or -1
// when the database cannot be opened or the file not saved.
int WriteNavroFromText(const std::filesystem::path& dbPath, const std::filesystem::path& navroPath,
                       int* error = nullptr);
// "Navro.set" from a loaded archive database: the first sample of the first function flagged as
// holding the mode chapters whose first sample is not empty. 1 written, 0 when no function qualifies
// (the file is left as it was), -1 when the blob cannot be read or the file not saved.
int WriteNavroFromDB(const RegDBLoader& loader, const std::filesystem::path& navroPath, int* error = nullptr);

}  // namespace tessel
