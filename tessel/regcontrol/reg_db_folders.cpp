// Where the register control keeps its databases and work files.
#include "tessel/regcontrol/reg_db_folders.h"

#include <system_error>

#include "platform/core/file_replace.h"
#include "platform/core/instance.h"
#include "tessel/regcontrol/file_utils.h"
#include "tessel/regcontrol/user_reg_key.h"

namespace tessel {
namespace fs = std::filesystem;

fs::path RegControlAppFolder()
{
    return platform::dataDir();
}

fs::path RegDBFolder(const fs::path& appFolder)
{
    CUserRegKey key(kZTDBKeyPath);
    std::string dir;
    // An empty setting counts as unset and falls through to the default folder.
    if (key.Open() && key.ReadString(kZTDBDirValue, dir) && !dir.empty())
        return dir;
    return appFolder / "ZTDB";
}

void SeedSampleDatabases(const fs::path& dbFolder)
{
    std::error_code ec;
    // An existing folder is left alone even when it is empty, so samples that a user deleted do
    // not come back.
    if (fs::exists(dbFolder, ec))
        return;
    fs::create_directories(dbFolder, ec);
    // The address of a function in this module identifies the module whose folder is wanted.
    const fs::path shipped = platform::moduleDirOf(reinterpret_cast<const void*>(&SeedSampleDatabases)) / "ZTDB";
    // If the shipped folder cannot be opened, ec takes the error and the loop runs zero times.
    for (const auto& entry : fs::directory_iterator(shipped, ec)) {
        if (entry.path().extension() == ".ztd")
            platform::copyFileWhole(entry.path(), dbFolder / entry.path().filename(), platform::ExistingFile::Keep);
    }
}

}  // namespace tessel
