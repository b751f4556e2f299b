// Running a piece of a test as another user, for saves that depend on who owns what.
#pragma once

#include <cerrno>
#include <functional>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zt::test {

// The user the cases run as: "nobody" on Debian.
inline constexpr uid_t kOtherUser = 65534;

// Runs `work` in a forked child that has dropped to `uid` (group `uid`, no others) and returns what it
// returned, 0..255, or -1 when the child could not become that user or did not exit. Needs root; the
// child ends with _exit, so nothing of the parent's is torn down twice.
inline int runAsUser(uid_t uid, const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(255);
        ::_exit(work() & 0xFF);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

}  // namespace zt::test
