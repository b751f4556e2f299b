// The broker's camera slot table, virtual registers and camera plug-ins.
#include "brokel/reg_if_service.h"

#include <algorithm>
#include <atomic>

#include "platform/core/shared_block.h"
#include "platform/core/ui_hooks.h"
#include "plinth/vcam_block.h"

namespace brokel {

namespace {

// Carries out register and camera calls on a table of slots, a shared settings block and the
// plug-in table. handle() checks a decoded request against shapeOf(), runs the matching method and
// packs status and out-value into a Response. Virtual register calls pass through word(), which
// checks slot and address; ZT register calls go the same way for virtual bus ids and to a plug-in
// otherwise. openSlot0() must succeed before virtual registers can be reached, since it alone
// gives a slot its state pointer.
bool isVirtualBusId(int rbusId)
{
    return (rbusId & 0xFFFE) == 0x102;
}

}  // namespace

// Constructor and destructor are defined here because the header only declares SharedBlock, and
// unique_ptr needs the complete type to delete it.
RegIfService::RegIfService() = default;
RegIfService::~RegIfService() = default;

bool RegIfService::openSlot0()
{
    Slot& slot = slots_[0];
    slot.view = platform::SharedBlock::createOrOpen(plinth::vcamBlockName(0), plinth::VCamBlockSize);
    // state points into the memory that view owns, so the two must change together. A failed open
    // leaves it null, which word() passes on as a refusal.
    slot.state = slot.view ? reinterpret_cast<std::int32_t*>(static_cast<char*>(slot.view->data()) +
                                                             plinth::ViewerStateOffset)
                           : nullptr;
    return slot.state != nullptr;
}

std::int32_t* RegIfService::word(int id, int addr)
{
    // addr counts 32-bit words, not bytes: addr 3 is byte 12 of the viewer state.
    if (id < 0 || id >= SlotCount || addr < 0 || addr >= plinth::ViewerStateWords)
        return nullptr;
    std::int32_t* state = slots_[id].state;
    return state ? state + addr : nullptr;
}

Status RegIfService::ReadVCamReg(int, int id, int addr, int* data, int)
{
    std::int32_t* w = word(id, addr);
    if (!w)
        return Status::InvalidArgument;
    *data = std::atomic_ref(*w).load(std::memory_order_relaxed);
    return Status::Ok;
}

Status RegIfService::WriteVCamReg(int, int id, int addr, int data, int)
{
    std::int32_t* w = word(id, addr);
    if (!w)
        return Status::InvalidArgument;
    // The word lies in shared memory, so it is accessed atomically to keep a reader from seeing
    // half a value. Relaxed order promises nothing about the order in which two different
    // registers become visible.
    std::atomic_ref(*w).store(data, std::memory_order_relaxed);
    return Status::Ok;
}

Status RegIfService::VCamConnect(int*)
{
    return Status::Ok;
}

Status RegIfService::ZTCamConnect(int* id)
{
    currentIndex_ = 0;
    int scan = 0;
    CamScan(&scan);
    // The scan finds no further camera, so every caller shares camera 0.
    if (!slots_[currentIndex_].state) {
        *id = -1;
        // A missing camera is told by the id -1 alone; the status is still Ok, so callers must
        // look at both.
        return Status::Ok;
    }
    // This is a flag and not a count: after two connects, one ZTCamDisconnect(0) clears it.
    slots_[currentIndex_].inUse = true;
    *id = currentIndex_;
    return Status::Ok;
}

Status RegIfService::ZTCamDisconnect(int id, int*)
{
    if (id < 0 || id >= SlotCount)
        return Status::InvalidArgument;
    // The block is opened only to see whether it exists and is dropped at once. Slot 0 skips the
    // test. When it fails, the flag stays as it was and the status is Ok.
    if (id != 0 && !platform::SharedBlock::openExisting(plinth::vcamBlockName(id))) {
        platform::messageBox("something ", "something ");
        return Status::Ok;
    }
    slots_[id].inUse = false;
    return Status::Ok;
}

Status RegIfService::GetNumofCam(int* num)
{
    *num = plugins_.count();
    return Status::Ok;
}

Status RegIfService::GetCamAttribute(int cam, int* attribute)
{
    // Errors travel in the attribute, not in the status: -2 below the table, -3 beyond it, -1 for
    // an empty place. A connected plug-in of subtype 5 gives 0x10005.
    if (cam < 0)
        *attribute = -2;
    else if (cam >= CameraPluginTable::MaxPlugins)
        *attribute = -3;
    else if (CameraPlugin* plugin = plugins_.at(cam))
        *attribute = (int(plugin->connected()) << 16) | plugin->subtype();
    else
        *attribute = -1;
    return Status::Ok;
}

Status RegIfService::CamScan(int*)
{
    return Status::Ok;
}

Status RegIfService::CamRelease(int, int* result)
{
    *result = 1;
    return Status::Ok;
}

Status RegIfService::ReadZTReg(int rbusId, int addr, int* data, int cam, int, int)
{
    Status status = Status::Ok;
    // Whether data was written is dropped here; handle() calls readZT() directly because it needs
    // to know.
    readZT(rbusId, addr, data, cam, status);
    return status;
}

bool RegIfService::readZT(int rbusId, int addr, int* data, int cam, Status& status)
{
    if (isVirtualBusId(rbusId)) {
        // Virtual bus ids address slot 0 whatever cam says.
        status = ReadVCamReg(0, 0, addr, data, 0);
        return status == Status::Ok;
    }
    status = Status::Ok;
    // An out-of-range cam is moved to the nearest place instead of being refused: -1 reads from
    // plug-in 0.
    CameraPlugin* plugin = plugins_.at(std::clamp(cam, 0, CameraPluginTable::MaxPlugins - 1));
    if (!plugin)
        return false;
    // The plug-in works on a copy, so a failed read cannot disturb the caller's value.
    int value = *data;
    if (plugin->read(rbusId, addr, &value) <= 0)
        return false;
    *data = value;
    return true;
}

Status RegIfService::WriteZTReg(int rbusId, int addr, int data, int cam, int, int)
{
    if (isVirtualBusId(rbusId))
        return WriteVCamReg(0, 0, addr, data, 0);
    if (CameraPlugin* plugin = plugins_.at(std::clamp(cam, 0, CameraPluginTable::MaxPlugins - 1)))
        plugin->write(rbusId, addr, data);
    return Status::Ok;
}

Status RegIfService::Terminate(int, int*)
{
    plugins_.unloadAll();
    return Status::Ok;
}

bool RegIfService::slotInUse(int id) const
{
    return id >= 0 && id < SlotCount && slots_[id].inUse;
}

Response RegIfService::handle(std::uint8_t method, std::span<const std::int32_t> a)
{
    Response response;
    response.method = Method(method);
    const auto shape = shapeOf(method);
    // The exact count match keeps every a[i] below within bounds. A refused request keeps
    // outputCount 0, so its response is the bare header.
    if (!shape || a.size() != shape->inputs || Method(method) == Method::Terminate) {
        response.status = Status::BadRequest;
        return response;
    }
    response.outputCount = shape->outputs;
    int out = 0;
    bool written = false;
    Status& status = response.status;
    switch (Method(method)) {
    case Method::ReadVCamReg:
        status = ReadVCamReg(a[0], a[1], a[2], &out, a[3]);
        written = status == Status::Ok;
        break;
    case Method::WriteVCamReg: status = WriteVCamReg(a[0], a[1], a[2], a[3], a[4]); break;
    // VCamConnect, ZTCamDisconnect and CamScan leave out alone, so written stays false and the
    // client gets a 0 with its bit clear.
    case Method::VCamConnect: status = VCamConnect(&out); break;
    case Method::ZTCamConnect:
        status = ZTCamConnect(&out);
        written = true;
        break;
    case Method::ZTCamDisconnect: status = ZTCamDisconnect(a[0], &out); break;
    case Method::GetNumofCam:
        status = GetNumofCam(&out);
        written = true;
        break;
    case Method::GetCamAttribute:
        status = GetCamAttribute(a[0], &out);
        written = true;
        break;
    case Method::CamScan: status = CamScan(&out); break;
    case Method::CamRelease:
        status = CamRelease(a[0], &out);
        written = true;
        break;
    // Data is not sent for a read, so a[2] is cam. A plug-in that reads nothing gives Ok with
    // written false, while a refused virtual register gives InvalidArgument.
    case Method::ReadZTReg: written = readZT(a[0], a[1], &out, a[2], status); break;
    case Method::WriteZTReg: status = WriteZTReg(a[0], a[1], a[2], a[3], a[4], a[5]); break;
    case Method::Terminate: break;
    }
    if (written) {
        response.outputs[0] = out;
        // Bit 0 stands for outputs[0]; no method in shapeOf() has more than one out-value.
        response.written = 1;
    }
    return response;
}

}  // namespace brokel
