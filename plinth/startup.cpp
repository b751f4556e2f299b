// Bus start-up: the display block, the broker connection with this process's settings block, and
// the bus core's master initialisation.
#include <filesystem>
#include <string>

#include "outside/rbuscore/rbuscore.h"
#include "platform/core/messages.h"
#include "platform/core/ui_hooks.h"
#include "plinth/broker_client.h"
#include "plinth/connection.h"
#include "plinth/plinth.h"
#include "plinth/shared_blocks.h"

using namespace plinth;

namespace {

// Connects to the broker and opens the settings block of the camera index it gives.
void connectCamera()
{
    brokel::ConnectResult result;
    std::shared_ptr<brokel::RegIfClient> client = connectBroker(result);
    setBroker(client);
    setViewerState(nullptr);
    if (result == brokel::ConnectResult::Unavailable) {
        platform::messageBox("st");
        return;
    }
    if (result == brokel::ConnectResult::NotABroker || !client) {
        platform::messageBox("Fail in VCAM I/F");
        return;
    }
    int index = -1;
    client->ZTCamConnect(&index);
    if (index < 0) {
        platform::messageBox("Can not connect RegisterServer");
        return;
    }
    auto* block = static_cast<char*>(OpenVCamBlock(index));
    if (!block) {
        platform::messageBox("DDE Error");
        return;
    }
    setViewerState(reinterpret_cast<std::int32_t*>(block + ViewerStateOffset));
}

}  // namespace

int InitRBUSDriverMaster(std::uint32_t code)
{
    platform::registerWindowMessage("ZT Display");
    setDisplayLinkBlock(static_cast<std::int32_t*>(DisplayDDEInit()));
    connectCamera();
    return InitZTRBUSMaster(code);
}

int InitRBUSDriver()
{
    return 0;
}

int InitZTDriver()
{
    return 0;
}

void* GetOzarReg()
{
    return OpenVCamBlock(0);
}

void* DisplayDDEInit()
{
    return CreateOrOpenSharedBlock(DisplayLinkBlockName, DisplayLinkBlockSize);
}

void* DisplayDDECheck()
{
    return DisplayDDEInit();
}

const char* PTH_GetTitleName()
{
    // The running program's name: captures are named after the tool that made them.
    static const std::string title = [] {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string("ZTCapture") : exe.filename().string();
    }();
    return title.c_str();
}
