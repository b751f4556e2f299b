// CShellFileOp: copy, move, delete and rename of path lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/messages.h"
#include "platform/core/string_table.h"

namespace stream {

class CShellFileOp {
public:
    // The operations the running constructor takes.
    static constexpr int kMove = 1, kCopy = 2, kDelete = 3, kRename = 4;
    // Result of an operation that had nothing to work on.
    static constexpr int kNoSource = 2;

    CShellFileOp() = default;
    // Adds the two paths, keeps flags and title and runs the operation at once.
    CShellFileOp(platform::WindowHandle owner, int operation, const std::string& source, const std::string& target,
                 std::uint32_t flags, const std::string& progressTitle);
    virtual ~CShellFileOp() = default;

    void AddPath(bool target, const std::string& path);
    void ClearSources() { sources_.clear(); }
    void ClearTargets() { targets_.clear(); }

    // 0 on success, else the error of the first path that failed (the paths before it are done).
    int Copy() { return run(kCopy); }
    int Delete() { return run(kDelete); }
    int Move() { return run(kMove); }
    int Rename() { return run(kRename); }

    // An empty title clears it.
    void SetProgressTitle(const std::string& title) { title_ = title; }
    // The title from a module's string table.
    void SetProgressTitle(const std::string& module, unsigned id) { title_ = platform::loadString(module, id); }
    const std::string& ProgressTitle() const { return title_; }

    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    std::uint32_t GetFlags() const { return flags_; }
    // Set when the user stops an operation; there is no progress window to stop it from here.
    bool IsAborted() const { return aborted_; }
    platform::WindowHandle Owner() const { return owner_; }

private:
    int run(int operation);

    platform::WindowHandle owner_ = 0;
    std::vector<std::string> sources_;
    std::vector<std::string> targets_;
    std::uint32_t flags_ = 0;
    std::string title_;
    bool aborted_ = false;
};

}  // namespace stream
