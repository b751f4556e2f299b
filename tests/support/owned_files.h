// Files and folders with a given owner and mode, and what a save has to keep of a file.
#pragma once

#include <filesystem>
#include <ostream>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace zt::test {

// Gives `path` to `owner` (group `owner` too) with `mode`: false when either fails (needs root).
inline bool setOwnerAndMode(const std::filesystem::path& path, uid_t owner, mode_t mode)
{
    return ::chown(path.c_str(), owner, owner) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// The process's umask while alive, for checks of the mode a new file gets.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

// What a save that keeps a file as it is must not change: which file is at the path, whose it is, its
// permission bits and how many names it has.
struct FileFacts {
    ino_t inode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    bool operator==(const FileFacts&) const = default;
};

// For test failures: the facts in words.
inline void PrintTo(const FileFacts& facts, std::ostream* out)
{
    *out << "inode " << facts.inode << ", owner " << facts.uid << ":" << facts.gid << ", mode 0" << std::oct
         << facts.mode << std::dec << ", " << facts.links << " link(s)";
}

// The facts of the file at `path` itself (a link is not followed); all 0 when there is none.
inline FileFacts factsOf(const std::filesystem::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    return { st.st_ino, st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_nlink };
}

}  // namespace zt::test
