// In-place saves cut by a kill, for tests of what the next open of the file says.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/file_replace.h"

namespace zt::test {

// Saves `bytes`, shorter than the file's content, over `file`, which a save writes in place (it has a
// second hard link), in a child process that is killed once the new content is written and before the
// old end is cut off: the file then holds `bytes` and the old content's tail, beside the copy of its old
// content. True when the child died there.
inline bool cutInPlaceSave(const std::filesystem::path& file, const std::string& bytes)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        platform::setInPlaceFaultHook([](platform::InPlaceStep step) {
            if (step == platform::InPlaceStep::Truncate)
                ::raise(SIGKILL);
            return 0;
        });
        platform::replaceFile(file, bytes);
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace zt::test
