// The register broker program: serves camera slots and virtual registers to every process of the
// instance, or registers and unregisters itself.
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "brokel/broker_server.h"
#include "brokel/registration.h"

namespace {

// Started by a client, the broker has no console of its own: holding on to the client's output, or
// to any other descriptor the client left inheritable, would keep whoever reads it waiting for the
// broker's end.
void leaveClientStreams()
{
    ::close_range(3, ~0u, 0);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return;
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    ::close(null);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
        if (::strcasecmp(argv[i], brokel::EmbeddingSwitch) == 0)
            leaveClientStreams();
    }
    const brokel::CommandSwitch command = brokel::findCommandSwitch(commandLine);
    int result = 0;
    if (command == brokel::CommandSwitch::UnregServer) {
        result = brokel::unregisterServer() ? 0 : 1;
    } else if (command == brokel::CommandSwitch::RegServer) {
        std::error_code ec;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
        result = brokel::registerServer(program) ? 0 : 1;
    }

    brokel::BrokerServer server;
    if (!server.createWindow())
        return 0;
    server.openSlots();
    if (command == brokel::CommandSwitch::None)
        result = server.serve();
    return result;
}
