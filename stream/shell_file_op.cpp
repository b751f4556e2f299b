// CShellFileOp: copy, move, delete and rename of path lists.
#include "stream/shell_file_op.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Carries out one file operation over a list of sources and a list of targets, one path at a time,
// and stops at the first failure. run() checks that the lists fit the operation, deletes by
// itself, and otherwise works out each destination and hands the pair to copyOne or moveOne. The
// std::filesystem calls report through an error_code, which code() turns into an int where 0 means
// success.
int code(const std::error_code& error)
{
    return error ? (error.value() != 0 ? error.value() : EIO) : 0;
}

int copyOne(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (fs::is_directory(from, error))
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    else if (!error)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return code(error);
}

int moveOne(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    // Success returns here too, since a cleared error also differs from cross_device_link; that
    // one error alone goes on to the copy.
    if (error != std::errc::cross_device_link)
        return code(error);
    // Another file system: copy, then remove what was copied.
    if (const int copied = copyOne(from, to); copied != 0)
        return copied;
    error.clear();
    fs::remove_all(from, error);
    return code(error);
}

}  // namespace

namespace stream {

CShellFileOp::CShellFileOp(platform::WindowHandle owner, int operation, const std::string& source,
                           const std::string& target, std::uint32_t flags, const std::string& progressTitle)
    : owner_(owner), flags_(flags), title_(progressTitle)
{
    AddPath(false, source);
    AddPath(true, target);
    run(operation);
}

void CShellFileOp::AddPath(bool target, const std::string& path)
{
    // An empty path is not queued, so a delete can be constructed with an empty target.
    if (!path.empty())
        (target ? targets_ : sources_).push_back(path);
}

int CShellFileOp::run(int operation)
{
    aborted_ = false;
    if (sources_.empty())
        return kNoSource;
    if (operation == kDelete) {
        for (const std::string& source : sources_) {
            std::error_code error;
            // remove_all reports no error for a missing path, so absence is checked first.
            // symlink_status does not follow links, so a dangling link counts as present and is
            // itself removed.
            if (!fs::exists(fs::symlink_status(source, error)))
                return error ? code(error) : ENOENT;
            fs::remove_all(source, error);
            if (error)
                return code(error);
        }
        return 0;
    }
    if (operation != kCopy && operation != kMove && operation != kRename)
        return EINVAL;
    // One target per source, or one target for all: a folder takes each source under its own name.
    if (targets_.empty() || (targets_.size() != 1 && targets_.size() != sources_.size()))
        return kNoSource;
    if (operation == kRename && targets_.size() != sources_.size())
        return kNoSource;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        const fs::path from(sources_[i]);
        fs::path to(targets_.size() == 1 ? targets_[0] : targets_[i]);
        if (operation != kRename) {
            std::error_code error;
            // Copying a/b to the existing folder c gives c/b. Without a folder, several sources
            // would overwrite one file in turn.
            if (fs::is_directory(to, error))
                to /= from.filename();
            else if (sources_.size() > 1 && targets_.size() == 1)
                return ENOTDIR;
        }
        const int result = operation == kCopy ? copyOne(from, to) : moveOne(from, to);
        if (result != 0)
            return result;
    }
    return 0;
}

}  // namespace stream
