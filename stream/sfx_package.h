// SfxPackage: a program file with files appended behind it and a table at its end, written by the
// capture engine and read back by the stream player from its own program file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace platform {
class ReplacingFile;
}

namespace stream {

enum SfxResult : int {
    kSfxOpenFailed = 1000,
    kSfxNoMarker = 1001, // also a table that does not fit its file
    kSfxSuccess = 1002,
    kSfxCopyFailed = 1003,
    kSfxNoEntries = 1004,
    kSfxWriteFailed = 1005,
    kSfxInputFailed = 1006,
    kSfxNoResource = 1007,
};

constexpr char kSfxMarker[] = "!ZILO_SFX!";
constexpr std::size_t kSfxMarkerSize = 10;
// Names of this length or more are refused: the copying buffer holds 1000 bytes.
constexpr std::size_t kSfxMaxNameLength = 999;

class SfxPackageEntry {
public:
    // 1 when the file can be read (its size and name taken), else 0.
    int SetFile(const std::string& path);
    void Clear();
    void SetOffset(std::uint32_t offset) { offset_ = offset; }
    const std::string& GetPath() const { return path_; }
    const std::string& GetName() const { return name_; }
    std::uint32_t size() const { return size_; }
    std::uint32_t offset() const { return offset_; }

private:
    friend class SfxPackage;
    std::string name_;
    std::string path_;
    std::uint32_t size_ = 0;
    std::uint32_t offset_ = 0;
};

class SfxPackage {
public:
    static constexpr int kMaxEntries = 256;
    using Callback = std::function<void(const SfxPackageEntry&, void* user)>;

    SfxPackage() = default;
    virtual ~SfxPackage() = default;

    void Reset();
    // 1 when added; 0 when the table is full or the file cannot be read.
    int AddFile(const std::string& path);
    int count() const { return count_; }
    const SfxPackageEntry& entry(int index) const { return entries_[static_cast<std::size_t>(index)]; }

    // The program image followed by the files and the table, saved whole at `output` or not at all: a
    // package the user may not write is not replaced, one that is there keeps its owner, permission
    // bits and links, and a new one is executable. An output that is one of the entries is refused (1005).
    int BuildFromImage(std::span<const std::uint8_t> program, const std::string& output, const Callback& callback,
        void* user);
    int BuildFromFile(const std::string& program, const std::string& output, const Callback& callback, void* user);

    // Reader side. Names, counts, sizes and offsets are checked against the file: a table that does
    // not fit is not taken (1001).
    int ReadTable(const std::string& package);
    int ExtractEntryTo(int index, const std::string& folder);
    int ExtractEntryAs(int index, const std::string& folder, const std::string& suffix);
    int ExtractAll(const std::string& folder, const Callback& callback, void* user);
    std::string GetEntryName(int index) const;
    int RemoveExtracted(int index);
    std::uint32_t trailerSize() const { return trailerSize_; }
    // Why the last build or extraction failed: the errno of the step that failed (ENOSPC for a full
    // disk), 0 when it did not fail or failed for no reason of the system's (a refused output, a
    // table that does not fit, an entry shorter than its size).
    int error() const { return error_; }

    // The running program's file (/proc/self/exe); tests point it elsewhere.
    void setProgramPath(std::string path) { programPath_ = std::move(path); }
    std::string programPath() const;

private:
    int write(std::span<const std::uint8_t> program, const std::string& programFile, const std::string& output,
        const Callback& callback, void* user);
    int AppendFiles(platform::ReplacingFile& out, std::uint64_t& position, const Callback& callback, void* user);
    int ExtractEntry(int package, std::uint64_t packageSize, int index, const std::string& folder);
    int extract(int index, const std::string& folder, const std::string& suffix, bool rename);

    std::array<SfxPackageEntry, kMaxEntries> entries_{};
    int count_ = 0;
    std::uint32_t trailerSize_ = 0;
    std::string programPath_;
    int error_ = 0;
};

// A name an entry may have: a plain file name, no folder part, not "." or "..", no NUL.
bool IsSafeEntryName(const std::string& name);

} // namespace stream
