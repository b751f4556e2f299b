// DBDetect: the IDBDetect object over a CSensorDetector.
#include "vetrine/db_detect.h"

#include <atomic>
#include <memory>
#include <new>

#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tessel/regcontrol/reg_db_folders.h"
#include "tessel/regcontrol/text_file.h"
#include "tessel/regcontrol/user_reg_key.h"
#include "vetrine/sensor_detector.h"

namespace vetrine {

namespace {

// Shared by all DBDetect objects and read by DllCanUnloadNow; atomic because objects may come and
// go on different threads.
std::atomic<int> liveObjects{0};

class DBDetect : public IDBDetect {
public:
    DBDetect() { ++liveObjects; }
    ~DBDetect() override { --liveObjects; }

    HRESULT DBVersion(std::int16_t* pVal) override
    {
        if (pVal)
            *pVal = kDBDetectVersion;
        return S_OK;
    }

    HRESULT DBParameterAutoInit() override
    {
        // The new detector takes the old one's place only after its folders are set. A repeated
        // call also drops the database chosen earlier, so SensorDetect has to run again.
        auto detector = std::make_unique<CSensorDetector>();
        detector->InitFolders();
        detector_ = std::move(detector);
        return S_OK;
    }

    HRESULT SensorDetect(int) override
    {
        if (!detector_)
            return S_OK;
        // The chapter file is written only after a match.
        const bool found = detector_->Detect() && detector_->WriteChapterFile();
        tessel::CUserRegKey key(tessel::kZTDBKeyPath);
        if (key.Create()) {
            // After a failed detection the path from an earlier run stays in the settings, so a
            // reader has to look at the success value first.
            if (found)
                key.WriteString(tessel::kNavroValue, detector_->chapterFile().string());
            key.WriteDword(tessel::kSuccessValue, found ? 1 : 0);
        }
        return S_OK;
    }

    HRESULT SendNavroChapter(int Chapter) override
    {
        if (detector_)
            SendRegFileVer4(detector_->chapterFile().string(), Chapter > 0 ? Chapter : 0, 0);
        return S_OK;
    }

    HRESULT GetInfofromNavroChapter(int*, int*, int*, int*, int*) override { return S_OK; }

    HRESULT GetInfofromNavro(int Chapter, int* hSize, int* vSize, int* Mode, int* Seq, int* FPS) override
    {
        // One null pointer is enough to skip the whole query. A chapter below 1 is passed on as 0.
        if (detector_ && hSize && vSize && Mode && Seq && FPS)
            GetBaseInfoVer4(detector_->chapterFile().string(), Chapter > 0 ? Chapter : 0, 0, hSize, vSize, Mode, Seq,
                            FPS);
        return S_OK;
    }

    HRESULT GetNumofChapter(int* cn) override
    {
        if (cn)
            *cn = detector_ ? GetNumofChapterVer1(detector_->chapterFile().string(), 0) : -1;
        return S_OK;
    }

    HRESULT NavroFuncName(int Chapter, std::string* pVal) override
    {
        if (pVal)
            *pVal = chapterTitle(Chapter);
        return S_OK;
    }

private:
    // Chapters are counted by their title lines, those that begin with "@@" after any blanks, tabs
    // or '#'. The file is opened anew on each call, so a rewritten chapter file is seen at once.
    std::string chapterTitle(int chapter) const
    {
        const tessel::FilePtr file = detector_ ? tessel::openFile(detector_->chapterFile(), "r") : nullptr;
        if (!file)
            return "Navro File Error";
        std::string line;
        int n = 0;
        // A chapter of 0 or less never enters the loop and ends in the chapter error.
        while (chapter > 0 && tessel::readLine(file.get(), line)) {
            const std::size_t start = line.find_first_not_of(" \t#");
            if (start == std::string::npos || line.compare(start, 2, "@@") != 0)
                continue;
            // The title starts after "@@" and one separator: "#@@ VGA" gives "VGA". A line with
            // nothing behind the separator gives an empty title, not an error.
            if (++n == chapter)
                return line.size() > start + 3 ? line.substr(start + 3) : std::string();
        }
        return "Navro Chapter Error";
    }

    std::unique_ptr<CSensorDetector> detector_;
};

}  // namespace

}  // namespace vetrine

vetrine::IDBDetect* CreateDBDetect()
{
    return new (std::nothrow) vetrine::DBDetect();
}

vetrine::HRESULT DllCanUnloadNow()
{
    return vetrine::liveObjects.load() == 0 ? vetrine::S_OK : vetrine::S_FALSE;
}
