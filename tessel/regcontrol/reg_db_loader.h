// Loads an archive register database into tables and its side file, keeping the last good load.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tessel/regcontrol/blob_side_file.h"
#include "tessel/regcontrol/reg_db_format.h"

namespace tessel {

class RegDBLoader {
public:
    explicit RegDBLoader(RegDBLimits limits = {});
    ~RegDBLoader();
    RegDBLoader(const RegDBLoader&) = delete;
    RegDBLoader& operator=(const RegDBLoader&) = delete;

    // Loads the archive database (types 2 to 4), moving its blobs into the side file at sidePath, and
    // binds the table model to the new tables. 1 on success; -1 when the file is no readable database:
    // the message names the file and the fault, and the tables of the previous load stay as they were.
    int LoadRegDB(const std::filesystem::path& dbPath, int type, const std::filesystem::path& sidePath);
    // Reads a blob of the loaded database back; false for a reference outside its side file.
    bool ReadDBBlob(const BlobRef& ref, std::vector<std::uint8_t>& data) const;

    bool loaded() const { return side_ != nullptr; }
    RegDBData& data() { return data_; }
    const RegDBData& data() const { return data_; }
    const std::filesystem::path& path() const { return path_; }
    const std::string& lastError() const { return error_; }

private:
    RegDBLimits limits_;
    RegDBData data_;
    std::unique_ptr<BlobSideFile> side_;
    std::filesystem::path path_;
    std::string error_;
};

// The message shown for a database that cannot be read.
std::string BadRegDBMessage(const std::filesystem::path& path, const std::string& fault);

}  // namespace tessel
