// Stand-ins for what the virtual camera's stream asks of the system: broker, detection component,
// capture graph; and a stream built on them over a private settings block.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "brokel/reg_if.h"
#include "platform/core/shared_block.h"
#include "plinth/vcam_block.h"
#include "tests/support/test_env.h"
#include "vetrine/db_detect.h"
#include "vispera/vcam_stream.h"

namespace vispera::test {

// Holds the switches and data the fakes read and the traces they leave, so that one object steers
// a whole stream. The fake broker, detector and graph each keep a reference to it, and
// fakeServices wraps their creation in factories that look at the switches when called. A test
// therefore sets a switch before it builds the stream, and the world must outlive that stream.
// Frames enter through the callback the graph stores here: the test calls BufferCB on it in place
// of a capture device.
struct FakeWorld {
    struct Mode {
        int width, height, format, order, fps;
        std::string name;
    };
    // Chapter 0 and the modes 1... as the detector serves them; a 0 size is a chapter without one.
    std::vector<Mode> chapters = {{320, 240, 0, 0, 25, "Start"},
                                  {640, 480, 0, 1, 30, "VGA YUV"},
                                  {320, 240, 1, 2, 15, "QVGA Bayer"},
                                  {0, 0, 2, 0, 1500, "No size"}};
    int cameraIndex = 0;
    bool graphBuilds = true;
    bool brokerThere = true;
    bool detectorThere = true;
    bool blockThere = true;

    // Guards the call list alone; the callback and the release flag are read and written without
    // it.
    std::mutex mutex;
    std::vector<std::string> calls;
    // Set by a successful build and null again after release, so frames can be fed only between
    // the two.
    CSampleGrabberCB* callback = nullptr;
    bool graphReleased = false;

    void log(std::string call)
    {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    // Returns a copy made under the lock, so a test can compare it while other threads go on
    // logging.
    std::vector<std::string> log()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

class FakeBroker final : public brokel::IRegIF {
public:
    explicit FakeBroker(FakeWorld& w) : w_(w) {}
    // Reports Ok even for a camera index of -1, so the caller has to judge the index as well as
    // the status.
    brokel::Status ZTCamConnect(int* id) override
    {
        w_.log("ZTCamConnect");
        *id = w_.cameraIndex;
        return brokel::Status::Ok;
    }
    brokel::Status ZTCamDisconnect(int id, int* rt) override
    {
        w_.log("ZTCamDisconnect " + std::to_string(id));
        *rt = 1;
        return brokel::Status::Ok;
    }
    // The calls from here to Terminate succeed and leave their outputs untouched.
    brokel::Status ReadVCamReg(int, int, int, int*, int) override { return brokel::Status::Ok; }
    brokel::Status WriteVCamReg(int, int, int, int, int) override { return brokel::Status::Ok; }
    brokel::Status VCamConnect(int*) override { return brokel::Status::Ok; }
    brokel::Status GetNumofCam(int*) override { return brokel::Status::Ok; }
    brokel::Status GetCamAttribute(int, int*) override { return brokel::Status::Ok; }
    brokel::Status CamScan(int*) override { return brokel::Status::Ok; }
    brokel::Status CamRelease(int, int*) override { return brokel::Status::Ok; }
    brokel::Status ReadZTReg(int, int, int*, int, int, int) override { return brokel::Status::Ok; }
    brokel::Status WriteZTReg(int, int, int, int, int, int) override { return brokel::Status::Ok; }
    brokel::Status Terminate(int, int*) override { return brokel::Status::Ok; }

private:
    FakeWorld& w_;
};

class FakeDetector final : public vetrine::IDBDetect {
public:
    explicit FakeDetector(FakeWorld& w) : w_(w) {}
    vetrine::HRESULT DBVersion(std::int16_t* v) override { return *v = vetrine::kDBDetectVersion, vetrine::S_OK; }
    vetrine::HRESULT DBParameterAutoInit() override { return w_.log("DBParameterAutoInit"), vetrine::S_OK; }
    vetrine::HRESULT SensorDetect(int) override { return w_.log("SensorDetect"), vetrine::S_OK; }
    vetrine::HRESULT SendNavroChapter(int c) override
    {
        w_.log("SendNavroChapter " + std::to_string(c));
        return vetrine::S_OK;
    }
    vetrine::HRESULT GetInfofromNavroChapter(int*, int*, int*, int*, int*) override { return vetrine::S_OK; }
    // Outputs that are not written keep the caller's values. A chapter out of range changes
    // nothing, and one of width 0 sets format, order and rate but no size.
    vetrine::HRESULT GetInfofromNavro(int c, int* w, int* h, int* mode, int* order, int* fps) override
    {
        if (c < 0 || c >= int(w_.chapters.size()))
            return vetrine::S_OK;
        const FakeWorld::Mode& m = w_.chapters[c];
        if (m.width)
            *w = m.width, *h = m.height;
        *mode = m.format;
        *order = m.order;
        *fps = m.fps;
        return vetrine::S_OK;
    }
    // Chapter 0 is not counted: the four default entries give 3, which is also the highest chapter
    // number.
    vetrine::HRESULT GetNumofChapter(int* n) override { return *n = int(w_.chapters.size()) - 1, vetrine::S_OK; }
    // Chapter 0 and numbers out of range get the error text but still S_OK; a real name ends in a
    // line break.
    vetrine::HRESULT NavroFuncName(int c, std::string* name) override
    {
        *name = c > 0 && c < int(w_.chapters.size()) ? w_.chapters[c].name + "\r\n" : "Navro Chapter Error";
        return vetrine::S_OK;
    }

private:
    FakeWorld& w_;
};

class FakeGraph final : public CaptureGraph {
public:
    explicit FakeGraph(FakeWorld& w) : w_(w) {}
    // A refused build stores no callback and leaves built() false.
    bool build(CSampleGrabberCB& cb) override
    {
        if (!w_.graphBuilds)
            return false;
        w_.callback = &cb;
        built_ = true;
        return true;
    }
    void release() override
    {
        w_.graphReleased = true;
        w_.callback = nullptr;
        built_ = false;
    }
    bool built() const override { return built_; }

private:
    FakeWorld& w_;
    bool built_ = false;
};

// The factories capture the world by reference, and a switch turned off makes its factory return
// null.
inline VCamServices fakeServices(FakeWorld& w)
{
    VCamServices s;
    s.connectBroker = [&w]() -> std::unique_ptr<brokel::IRegIF> {
        return w.brokerThere ? std::make_unique<FakeBroker>(w) : nullptr;
    };
    s.createDetector = [&w]() -> std::unique_ptr<vetrine::IDBDetect> {
        return w.detectorThere ? std::make_unique<FakeDetector>(w) : nullptr;
    };
    s.makeGraph = [&w]() -> std::unique_ptr<CaptureGraph> { return std::make_unique<FakeGraph>(w); };
    // The block is found by a name made from the camera index, so opening the same index again can
    // reach a block that already exists.
    s.openSettings = [&w](int index) -> std::unique_ptr<platform::SharedBlock> {
        if (!w.blockThere)
            return nullptr;
        return platform::SharedBlock::createOrOpen(plinth::vcamBlockName(index), plinth::VCamBlockSize);
    };
    return s;
}

}  // namespace vispera::test
