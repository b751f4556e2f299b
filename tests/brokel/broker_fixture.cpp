// Helpers for tests that run the broker program.
#include "tests/brokel/broker_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/clock.h"
#include "platform/core/instance.h"

namespace zt::test {

// Locates the broker binary under the program directory, connects clients to it and ends it after
// a test. Teardown learns the pid through the broker's own socket, asks for termination through a
// client, then polls /proc and kills the process if it lingers.
std::filesystem::path builtFile(const std::string& name)
{
    return platform::programDir() / name;
}

std::filesystem::path brokelProgram()
{
    return builtFile("brokel");
}

std::unique_ptr<brokel::RegIfClient> connectBroker(brokel::ConnectResult* result)
{
    return brokel::RegIfClient::connect(brokelProgram(), result, kWaitLimitMs);
}

// SO_PEERCRED on the connected socket yields the pid the kernel recorded for the listening side,
// so no pid file is needed. Returns -1 when nothing accepts the connection.
pid_t brokerPid()
{
    brokel::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = brokel::socketPath().string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return -1;
    return cred.pid;
}

bool processAlive(pid_t pid)
{
    // An ended broker may stay a zombie when nobody reaps orphans; that counts as ended.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may itself contain ')', so the last one ends it. In "7 (x) S" it is at
    // index 4 and the state letter at 6. An unreadable file leaves the text empty, which counts as
    // ended.
    const auto close = text.rfind(')');
    return pid > 0 && close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
           text[close + 2] != 'X';
}

bool waitForExit(pid_t pid, int ms)
{
    const std::uint32_t start = platform::tickCount();
    while (processAlive(pid)) {
        if (int(platform::tickCount() - start) > ms)
            return false;
        platform::sleepMs(20);
    }
    return true;
}

void BrokerTest::TearDown()
{
    // Taken before Terminate, since an ended broker no longer answers on the socket.
    const pid_t pid = brokerPid();
    if (pid <= 0)
        return;
    if (auto client = brokel::RegIfClient::connect({}, nullptr)) {
        int rt = 0;
        client->Terminate(0, &rt);
    }
    if (!waitForExit(pid, 3000))
        ::kill(pid, SIGKILL);
}

}  // namespace zt::test
