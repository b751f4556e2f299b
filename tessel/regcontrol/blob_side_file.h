// The blob side file "TempDB.ztx": blobs of a loaded database, read back by position.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tessel/regcontrol/reg_db_format.h"

namespace tessel {

constexpr const char* kSideFileName = "TempDB.ztx";

// A load writes its blobs into a private temporary file beside the final name and renames it into
// place when the load is complete. The descriptor stays open, so a reader of an earlier load keeps
// its own blobs even after another load (another dialog, the detection component) replaced the file.
class BlobSideFile {
public:
    // nullptr (and *error set, *errorCode to the errno) when the folder cannot take the file.
    static std::unique_ptr<BlobSideFile> create(const std::filesystem::path& path, std::string* error,
                                                int* errorCode = nullptr);
    ~BlobSideFile();
    BlobSideFile(const BlobSideFile&) = delete;
    BlobSideFile& operator=(const BlobSideFile&) = delete;

    // Appends the bytes; the blob's position is the offset at which they were appended.
    bool append(const std::vector<std::uint8_t>& data, BlobRef& ref, std::string* error);
    // Publishes the file under its final name; false with *error and *errorCode (the errno) when it
    // cannot be.
    bool commit(std::string* error, int* errorCode = nullptr);
    // Reads a blob back; refuses positions and lengths outside the file or above maxLength.
    bool read(const BlobRef& ref, std::vector<std::uint8_t>& data, std::int32_t maxLength = kRegDBMaxBlob) const;

    const std::filesystem::path& path() const { return path_; }
    std::int64_t size() const { return size_; }

private:
    BlobSideFile(std::filesystem::path path, std::filesystem::path temp, int fd);

    std::filesystem::path path_;
    std::filesystem::path temp_;
    int fd_;
    std::int64_t size_ = 0;
    bool committed_ = false;
};

}  // namespace tessel
