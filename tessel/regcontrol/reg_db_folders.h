// Where the register control keeps its databases and work files.
#pragma once

#include <filesystem>

namespace tessel {

// The settings key of the database folders and the detection result.
constexpr const char* kZTDBKeyPath = "Software\\Velkaro App\\ZTDB";
constexpr const char* kZTDBDirValue = "ZTDB Dir";
constexpr const char* kMiscDirValue = "Misc Dir";
constexpr const char* kNavroValue = "Navro";
constexpr const char* kSuccessValue = "Success";

// The application folder: the user's data folder (never the current folder of a host process).
std::filesystem::path RegControlAppFolder();
// "ZTDB Dir" of the settings store when set, else appFolder + "/ZTDB".
std::filesystem::path RegDBFolder(const std::filesystem::path& appFolder);
// When the folder does not exist yet, creates it and copies the sample databases shipped in the
// "ZTDB" folder beside this module into it, so a fresh user finds the simulated sensor.
void SeedSampleDatabases(const std::filesystem::path& dbFolder);

}  // namespace tessel
