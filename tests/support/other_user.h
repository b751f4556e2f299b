// Running a piece of a test as another user, for saves that depend on who owns what.
#pragma once

#include <cerrno>
#include <functional>
#include <optional>
#include <type_traits>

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

// Runs `work` as runAsUser does and hands back the value it returned, for results that do not fit an
// exit status; nothing when the child could not become the user or did not finish.
template <class Result>
std::optional<Result> resultAsUser(uid_t uid, const std::function<Result()>& work)
{
    static_assert(std::is_trivially_copyable_v<Result>);
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const int status = runAsUser(uid, [&] {
        const Result result = work();
        return ::write(fds[1], &result, sizeof result) == ssize_t(sizeof result) ? 0 : 1;
    });
    ::close(fds[1]);
    Result result{};
    const bool got = ::read(fds[0], &result, sizeof result) == ssize_t(sizeof result);
    ::close(fds[0]);
    if (status != 0 || !got)
        return std::nullopt;
    return result;
}

}  // namespace zt::test
