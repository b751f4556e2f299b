// The register access page's logic.
#include "quillet/editui/reg_access.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/paths.h"
#include "plinth/plinth.h"

namespace quillet {

int PlinthRegAccessBus::read(int id, int reg, int mask)
{
    return ReadRBUSMP(id, reg, mask);
}

void PlinthRegAccessBus::write(int id, int reg, int value, int mask)
{
    WriteRBUSMP(id, reg, value, mask);
}

int PlinthRegAccessBus::currentId()
{
    return GetRBUSID();
}

void PlinthRegAccessBus::driverReset()
{
    DriverReset();
}

bool RegAccess::IsPlainDeviceId(int id)
{
    return id != DriverCommandId && id != SizeCommandId && id != FormatCommandId;
}

int RegAccess::KeepReadPeriod(int value)
{
    return value == 0 ? kDefaultPeriod : std::max(value, 0);
}

void RegAccess::setId(int id)
{
    id_ = std::clamp(id, 0, kMaxField);
}

void RegAccess::setAddr(int addr)
{
    addr_ = std::clamp(addr, 0, kMaxField);
}

void RegAccess::setData(int data)
{
    data_ = std::clamp(data, 0, kMaxData);
}

void RegAccess::setMask(int mask)
{
    mask_ = std::clamp(mask, 0, kMaxField);
}

void RegAccess::remember()
{
    memory_[static_cast<std::size_t>(target_)] = {addr_, data_};
}

int RegAccess::Read()
{
    const int value = bus_.read(id_, addr_, mask_);
    setData(value);
    remember();
    return value;
}

void RegAccess::Write()
{
    bus_.write(directAccess_ && id_ == DriverDeviceId ? RawDriverId : id_, addr_, data_, mask_);
    remember();
}

void RegAccess::KeepRead()
{
    setData(bus_.read(id_, addr_, mask_));
}

void RegAccess::ComposeBits(int byte)
{
    setData((data_ & ~0xFF) | (byte & 0xFF));
    Write();
}

void RegAccess::SelectTarget(RegTarget target)
{
    target_ = target;
    switch (target) {
    case RegTarget::Sensor: setId(bus_.currentId()); break;
    case RegTarget::Ozar: setId(VirtualRegisterId); break;
    case RegTarget::Driver: setId(DriverDeviceId); break;
    }
    const Memory& m = memory_[static_cast<std::size_t>(target)];
    addr_ = m.addr;
    data_ = m.data;
}

void RegAccess::CycleId()
{
    if (id_ == DriverDeviceId)
        setId(bus_.currentId());
    else if (id_ == DriverCommandId)
        setId(DriverDeviceId);
    else
        setId(VirtualRegisterId);
}

std::vector<std::string> LookupRegisterHelp(const std::string& helpPath, int deviceId, int reg)
{
    std::vector<std::string> lines;
    if (helpPath == "NULL")
        return lines;
    std::ifstream in = platform::openReadableStream(helpPath);
    if (!in)
        return lines;
    const int device = deviceId & 0xFF;
    bool collecting = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 1024)
            line.resize(1024);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.rfind("**", 0) == 0) {
            unsigned headerReg = 0;
            unsigned headerDevice = 0;
            const bool both = std::sscanf(line.c_str() + 2, "%x %x", &headerReg, &headerDevice) == 2;
            const bool match = both && static_cast<int>(headerReg) == reg &&
                               (static_cast<int>(headerDevice) == device || device == 0);
            if (match && !collecting) {
                collecting = true;
                char heading[600];
                std::snprintf(heading, sizeof heading, "Reg[0x%x] info from DB[%s]", static_cast<unsigned>(reg),
                              std::filesystem::path(helpPath).stem().string().c_str());
                lines.emplace_back(heading);
            } else if (!match && collecting) {
                break;
            }
            continue;
        }
        if (collecting)
            lines.push_back(line);
    }
    return lines;
}

}  // namespace quillet
