// Loads an archive register database into tables and its side file.
#include "tessel/regcontrol/reg_db_loader.h"

#include "platform/core/ui_hooks.h"
#include "tessel/regcontrol/reg_db_file.h"
#include "tessel/regcontrol/reg_db_tables.h"

namespace tessel {
namespace fs = std::filesystem;

// Reads a database into fresh tables and a new side file, and swaps them in only once the read and
// the side file's commit have both succeeded, so a failed load leaves the earlier tables bound.
// The table model points straight into data_, so each swap unbinds before the move and binds again
// after it.
std::string BadRegDBMessage(const fs::path& path, const std::string& fault)
{
    return "Can't load register database '" + path.string() + "': " + fault;
}

RegDBLoader::RegDBLoader(RegDBLimits limits) : limits_(limits) {}

RegDBLoader::~RegDBLoader()
{
    UnbindRegDBTables(data_.functions.data());
}

int RegDBLoader::LoadRegDB(const fs::path& dbPath, int type, const fs::path& sidePath)
{
    error_.clear();
    std::unique_ptr<BlobSideFile> side = BlobSideFile::create(sidePath, &error_);
    RegDBData fresh;
    if (!side || !ReadRegDB(dbPath, type, *side, fresh, limits_, &error_) || !side->commit(&error_)) {
        platform::messageBox(BadRegDBMessage(dbPath, error_), "Register Database",
                             platform::MB_OK | platform::MB_ICONERROR);
        return -1;
    }
    // The model is recognised by the address of the current function array, so this has to run
    // before data_ is replaced.
    UnbindRegDBTables(data_.functions.data());
    data_ = std::move(fresh);
    side_ = std::move(side);
    path_ = dbPath;
    BindRegDBTables(data_);
    return 1;
}

bool RegDBLoader::ReadDBBlob(const BlobRef& ref, std::vector<std::uint8_t>& data) const
{
    // side_ is null until the first successful load, and the read gives false until then.
    return side_ && side_->read(ref, data, limits_.maxBlob);
}

}  // namespace tessel
