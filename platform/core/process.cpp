// Starting programs, the text editor, and plug-in modules.
#include "platform/core/process.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/unique_fd.h"

namespace platform {

namespace {

thread_local std::string moduleError;

void recordModuleError()
{
    const char* text = ::dlerror();
    moduleError = text ? text : "unknown error";
}

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
}

}  // namespace

bool startProgram(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return false;
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    const int highestFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);

    // Fork twice: the intermediate child exits at once and is reaped here, the program itself is
    // adopted by init, so no zombie stays behind and nobody has to wait for it.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int error = errno;
            writeAll(writeEnd.get(), &error, sizeof error);
            ::_exit(1);
        }
        if (grandchild > 0)
            ::_exit(0);
        // The program starts with default signal handling, whatever this process blocked or ignored.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction current {};
            if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
                ::signal(sig, SIG_DFL);
        }
        // Nor does it inherit a descriptor of ours that was opened without close-on-exec (a plain
        // fopen somewhere): a program that outlives us would hold it for good.
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            for (int fd = 3; fd < highestFd; ++fd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::execvp(args[0], args.data());
        const int error = errno;
        writeAll(writeEnd.get(), &error, sizeof error);
        ::_exit(127);
    }
    writeEnd.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec; an errno arrives when it failed.
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(readEnd.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == 0;
}

bool openInTextEditor(const std::filesystem::path& file)
{
    std::vector<std::string> argv;
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            argv = splitWords(value);
            if (!argv.empty())
                break;
        }
    }
    if (argv.empty())
        argv = {"xdg-open"};
    argv.push_back(file.string());
    return startProgram(argv);
}

std::unique_ptr<Module> Module::load(const std::filesystem::path& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        recordModuleError();
        return nullptr;
    }
    return std::unique_ptr<Module>(new Module(handle));
}

Module::~Module()
{
    if (handle_)
        ::dlclose(handle_);
}

void* Module::symbol(const char* name) const
{
    if (!name)
        return nullptr;
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address)
        recordModuleError();
    return address;
}

std::string lastModuleError()
{
    return moduleError;
}

}  // namespace platform
