// The register broker's interface: camera slots, the virtual registers of each camera's settings
// block, and register buses reached through camera plug-ins.
#pragma once

#include "brokel/reg_if_protocol.h"

namespace brokel {

// Implemented by the broker's service and by a client's connection to it. Out-values a call does
// not write keep what the caller put there.
class IRegIF {
public:
    virtual ~IRegIF() = default;

    virtual Status ReadVCamReg(int cam, int id, int addr, int* data, int mask) = 0;
    virtual Status WriteVCamReg(int cam, int id, int addr, int data, int mask) = 0;
    virtual Status VCamConnect(int* id) = 0;
    virtual Status ZTCamConnect(int* id) = 0;
    virtual Status ZTCamDisconnect(int id, int* rt) = 0;
    virtual Status GetNumofCam(int* num) = 0;
    virtual Status GetCamAttribute(int cam, int* attribute) = 0;
    virtual Status CamScan(int* result) = 0;
    virtual Status CamRelease(int cam, int* result) = 0;
    virtual Status ReadZTReg(int rbusId, int addr, int* data, int cam, int al, int dl) = 0;
    virtual Status WriteZTReg(int rbusId, int addr, int data, int cam, int al, int dl) = 0;
    virtual Status Terminate(int option, int* rt) = 0;
};

}  // namespace brokel
