// The register broker program: serves camera slots and virtual registers to every process of the
// instance, or registers and unregisters itself.
#include <filesystem>
#include <string>

#include "brokel/broker_server.h"
#include "brokel/registration.h"

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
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
