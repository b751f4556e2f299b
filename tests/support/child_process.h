// A helper program started by a test, with its standard output readable line by line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zt::test {

// Starts the program with the test's environment (so it joins the test's instance). Killed when
// dropped if still running.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The next line of its standard output, without the newline; nullopt at end or after timeoutMs.
    std::optional<std::string> readLine(int timeoutMs);
    // Its exit code (128 + signal when killed); nullopt when it still runs after timeoutMs.
    std::optional<int> wait(int timeoutMs);

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// A program built beside the test binary.
std::string helperProgram(const std::string& name);

}  // namespace zt::test
