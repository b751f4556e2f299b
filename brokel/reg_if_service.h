// What the broker serves: the camera slot table with the virtual registers of each camera's
// settings block, and the camera plug-in table.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "brokel/camera_plugin.h"
#include "brokel/reg_if.h"

namespace platform {
class SharedBlock;
}

namespace brokel {

// Every slot id and register address is checked: out of range gives Status::InvalidArgument and
// touches nothing. Out-values that a call does not write stay as the caller left them.
class RegIfService final : public IRegIF {
public:
    static constexpr int SlotCount = 16;

    RegIfService();
    ~RegIfService();
    RegIfService(const RegIfService&) = delete;
    RegIfService& operator=(const RegIfService&) = delete;

    // Opens (or creates) camera 0's settings block as slot 0; false when it cannot be had.
    bool openSlot0();

    Status ReadVCamReg(int cam, int id, int addr, int* data, int mask) override;
    Status WriteVCamReg(int cam, int id, int addr, int data, int mask) override;
    Status VCamConnect(int* id) override;
    Status ZTCamConnect(int* id) override;
    Status ZTCamDisconnect(int id, int* rt) override;
    Status GetNumofCam(int* num) override;
    Status GetCamAttribute(int cam, int* attribute) override;
    Status CamScan(int* result) override;
    Status CamRelease(int cam, int* result) override;
    Status ReadZTReg(int rbusId, int addr, int* data, int cam, int al, int dl) override;
    Status WriteZTReg(int rbusId, int addr, int data, int cam, int al, int dl) override;
    // Unloads every plug-in; ending the process is the server's part.
    Status Terminate(int option, int* rt) override;

    // Runs one decoded request (Terminate excepted) and gives the response to send.
    Response handle(std::uint8_t method, std::span<const std::int32_t> arguments);

    bool slotInUse(int id) const;
    CameraPluginTable& plugins() { return plugins_; }

private:
    struct Slot {
        bool inUse = false;
        std::unique_ptr<platform::SharedBlock> view;
        std::int32_t* state = nullptr;  // the ViewerState words of the view
    };

    std::int32_t* word(int id, int addr);
    // ReadZTReg; true when *data was written.
    bool readZT(int rbusId, int addr, int* data, int cam, Status& status);

    Slot slots_[SlotCount];
    int currentIndex_ = 0;
    CameraPluginTable plugins_;
};

}  // namespace brokel
