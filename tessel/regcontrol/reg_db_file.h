// Reading register database files: the signature test, the headers and the record tables.
#pragma once

#include <filesystem>
#include <string>

#include "tessel/regcontrol/archive.h"
#include "tessel/regcontrol/blob_side_file.h"
#include "tessel/regcontrol/reg_db_format.h"

namespace tessel {

// The signature test: the type of a database file, -1 when it is none (also when it is too short
// or unreadable).
int GetRegDBType(const std::filesystem::path& path);

// The first line of a text database: "signature type width(hex) name".
struct TextDBHeadLine {
    int signature = 0;
    int type = 0;
    int addressWidth = 0;
    std::string name;
};
bool ReadTextDBHeadLine(const std::filesystem::path& path, TextDBHeadLine& head);

// Header readers. The blobs of a type-3 header go to the side file.
bool ReadHeaderV3(ArchiveReader& ar, BlobSideFile& side, RegDBHeader& header, const RegDBLimits& limits,
                  std::string* error);
bool ReadHeaderV2(ArchiveReader& ar, RegDBHeaderV2& header);
void ConvertRegDBHeaderV2(const RegDBHeaderV2& v2, RegDBHeader& header);

bool ReadFunctionRecords(ArchiveReader& ar, BlobSideFile& side, RegDBData& data, const RegDBLimits& limits,
                         std::string* error);
bool ReadRegisterRecords(ArchiveReader& ar, BlobSideFile& side, RegDBData& data, const RegDBLimits& limits,
                         std::string* error);

// Reads the header of an archive database (types 2 to 4) into data.header (and data.headerV2),
// moving its blobs into the side file. false with *error on a malformed file.
bool ReadRegDBHeader(const std::filesystem::path& path, int type, BlobSideFile& side, RegDBData& data,
                     const RegDBLimits& limits, std::string* error);

// Reads a whole archive database (types 2 to 4): header, function and register records, every blob
// into the side file. Types 2 and 3 hold 1024 function and 512 register records; type 4 gives its
// counts in its header. Tables are sized to the limits' capacity. false with *error when the file
// is malformed (nothing of it is then usable).
bool ReadRegDB(const std::filesystem::path& path, int type, BlobSideFile& side, RegDBData& data,
               const RegDBLimits& limits, std::string* error);

}  // namespace tessel
