// CaptureController: still capture, naming and programmable capture.
#include "lumera/capture/capture_controller.h"

#include <filesystem>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QAbstractButton>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/capture/advance_capture.h"
#include "lumera/capture/stream_program.h"
#include "lumera/capture/stream_recorder.h"
#include "lumera/capture_engine.h"
#include "lumera/engine_globals.h"
#include "lumera/shared/path_text.h"
#include "platform/core/clock.h"
#include "platform/core/instance.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"

namespace lumera {

namespace {

// Runs still capture, timed series and stream recording for one viewer, reading the user's choices
// from widgets found by number and steering the engine through its shared state values. A still
// switches processing off, waits for the pipeline, saves, and switches processing on again; a
// timed series calls that same path from a timer. A recording is armed by OnCapStart(), written
// through a callback that the constructor hands to the engine, and closed by OnCapEnd(), which may
// also pack the stream file into a package. Stills and streams each have their own automatic
// naming.
constexpr const char* kControllerName = "captureController";

// rawAsBin matters for raw stills only: CaptureStill() offers .raw, while the browse button and
// requested stills offer .bin.
const char* stillFilter(int format, bool rawAsBin)
{
    switch (format) {
    case kStillJpeg:
        return "JPG Files(*.jpg) | *.jpg; |ALL Files(*.*) | *.*; ||";
    case kStillRaw:
        return rawAsBin ? "RAW Files(*.bin) | *.bin; |ALL Files(*.*) | *.*; ||"
                        : "RAW Files(*.raw) | *.raw; |ALL Files(*.*) | *.*; ||";
    default:
        return "BMP Files(*.bmp) | *.bmp; |ALL Files(*.*) | *.*; ||";
    }
}

// A stream file and the package that its recording's end may make of it.
std::vector<std::string> streamFiles(const std::string& path)
{
    return { path, ChangeExtension(path, ".exe") };
}

// Callers treat an empty result as a cancelled dialog.
std::string chooseSavePath(QWidget* parent, const char* filter)
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.parent = parent;
    request.filter = filter;
    return platform::chooseFile(request).toStdString();
}

} // namespace

CaptureController::CaptureController(AllFormatViewerDlg& viewer)
    : QObject(&viewer)
    , viewer_(viewer)
    , engine_(*viewer.engine())
    , stills_(*viewer.engine())
{
    setObjectName(kControllerName);
    // The base is read from the edit before the first automatic name overwrites it; the stream
    // naming below keeps the same order.
    naming_.base = text(1078);
    naming_.counter = 0;
    setText(1078, naming_.start());
    advanceTimer_ = new QTimer(this);
    connect(advanceTimer_, &QTimer::timeout, this, [this] { onAdvanceTimer(); });
    recordTimer_ = new QTimer(this);
    connect(recordTimer_, &QTimer::timeout, this, [this] { onRecordTimer(); });
    playerImage_ = StreamProgramImage();
    aviLimit_ = kAviMaxFileBytes;
    // The fixed stream path of the system lives in the instance's data folder.
    if (text(1076) == "C:\\ZTCap") {
        std::error_code ec;
        std::filesystem::create_directories(platform::dataDir(), ec);
        setText(1076, (platform::dataDir() / "ZTCap").string());
    }
    streamNaming_.base = text(1076);
    setText(1076, streamNaming_.start(streamFiles));
    recorder_ = std::make_unique<StreamRecorder>(engine_);
    recorder_->setCommandTarget(viewer.messageHandle());
    // Set before the capture driver starts; the engine lives until after the driver stopped.
    engine_.setStreamRecordWriter([recorder = recorder_.get()] { return recorder->write(); });
}

CaptureController::~CaptureController() = default;

// The first call creates the controller and later ones find it by its object name. The viewer is
// its QObject parent and deletes it.
CaptureController& CaptureController::of(AllFormatViewerDlg& viewer)
{
    if (auto* existing = viewer.findChild<CaptureController*>(kControllerName, Qt::FindDirectChildrenOnly))
        return *existing;
    return *new CaptureController(viewer);
}

// Widgets carry their number as object name and must be direct children of the viewer. The result
// is null when there is none or it has another type, so callers test it.
template <class T> T* CaptureController::control(int id) const
{
    return viewer_.findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

bool CaptureController::checked(int id) const
{
    const auto* b = control<QAbstractButton>(id);
    return b && b->isChecked();
}

std::string CaptureController::text(int id) const
{
    const auto* edit = control<QLineEdit>(id);
    return edit ? edit->text().toStdString() : std::string();
}

void CaptureController::setText(int id, const std::string& value)
{
    if (auto* edit = control<QLineEdit>(id))
        edit->setText(QString::fromStdString(value));
}

// Text that is not wholly a number, such as "12a" or an empty edit, counts as 0.
int CaptureController::fixedCount() const
{
    bool ok = false;
    const int n = control<QLineEdit>(1077) ? control<QLineEdit>(1077)->text().toInt(&ok) : 0;
    return ok ? n : 0;
}

int CaptureController::checkedStillFormat() const
{
    if (checked(1160))
        return kStillJpeg;
    if (checked(1161))
        return kStillRaw;
    return kStillBmp;
}

// Saves one still in the format of the check marks. The series timer uses it too, with timedStill_
// set so that no file dialog interrupts the series.
void CaptureController::CaptureStill()
{
    const ViewerState s = engine_.state();
    // Both ways out set this and kResolutionValid back to 1; a further early return must do the
    // same.
    s.set(vs::kProcessingEnabled, 0);
    const int format = checkedStillFormat();
    if (format == kStillRaw) {
        platform::sleepMs(50);
        s.set(vs::kResolutionValid, 0);
    }
    // A raw still clears the register dump even when 1080 is checked.
    if (format == kStillRaw || !checked(1080))
        stills_.clearRegisterDump();
    else
        stills_.makeRegisterDump();
    std::string name;
    const bool autoNamed = viewer_.noFileDialog() || timedStill_ || checked(1084);
    FileCreation creation = FileCreation::Replace;
    if (autoNamed) {
        name = text(1078);
        // An automatic name is taken through naming_ and its file must be new; any other text in
        // the edit is used as it stands and may replace a file.
        if (naming_.automatic(name)) {
            name = naming_.take(name);
            creation = FileCreation::New;
        }
    } else {
        name = chooseSavePath(&viewer_, stillFilter(format, false));
        if (name.empty()) {
            s.set(vs::kResolutionValid, 1);
            s.set(vs::kProcessingEnabled, 1);
            return;
        }
    }
    stills_.waitForPipeline();
    stills_.saveStill(name, format, creation);
    // The next name is made once this still is written, so that it passes this one.
    if (autoNamed)
        MakeCaptureName(-1, 0);
    s.set(vs::kResolutionValid, 1);
    s.set(vs::kProcessingEnabled, 1);
}

// The counterpart of CaptureStill() for requests: format, naming index and naming mode come from
// the engine's state, and the register dump depends on the viewer's setting instead of a check
// mark.
void CaptureController::CaptureRequestedStill()
{
    const ViewerState s = engine_.state();
    s.set(vs::kProcessingEnabled, 0);
    platform::sleepMs(50);
    s.set(vs::kResolutionValid, 0);
    if (viewer_.attachRegDump() == 1)
        stills_.makeRegisterDump();
    else
        stills_.clearRegisterDump();
    // The format chooses the files, and those decide whether an automatic name is free.
    const int format = (s.get(vs::kLastRequestCode) & 0xF0) >> 4;
    FileCreation creation = FileCreation::Replace;
    if (viewer_.noFileDialog() || checked(1084)) {
        // The naming mode is bits 20 to 23 of the request code: 0x300000 gives mode 3.
        MakeCaptureName(s.get(vs::kRequestNamingIndex), (s.get(vs::kRequestCode) >> 20) & 0xF,
            [format](const std::string& name) { return StillFiles(name, format); });
        viewer_.setRequestedCaptureName(text(1078));
        if (!naming_.requested())
            creation = FileCreation::New;
    } else {
        const std::string chosen = chooseSavePath(&viewer_, stillFilter(viewer_.stillFormat(), true));
        if (chosen.empty()) {
            s.set(vs::kProcessingEnabled, 1);
            return;
        }
        viewer_.setRequestedCaptureName(chosen);
    }
    stills_.waitForPipeline();
    // The format was cut from bits 4 to 7 of the last request code, so 0x35 gives 3 and is saved
    // by flags, while 0x15 gives 1 and is saved as a single format.
    if (format >= 3)
        stills_.saveStillByFlags(viewer_.requestedCaptureName(), format, creation);
    else
        stills_.saveStill(viewer_.requestedCaptureName(), format, creation);
    s.set(vs::kProcessingEnabled, 1);
    s.set(vs::kResolutionValid, 1);
}

// Puts the next still name into the edit. Modes 2 and 3 add the capture title and leave the
// requested index alone; the others pass no title and reset a given index to -1, so that it is
// used once.
void CaptureController::MakeCaptureName(int index, int mode, const CaptureFiles& files)
{
    if (mode == 3 || mode == 2) {
        setText(1078, naming_.make(index, mode, text(1078), CaptureTitle(), files));
        return;
    }
    setText(1078, naming_.make(index, mode, text(1078), {}, files));
    if (index != -1)
        engine_.state().set(vs::kRequestNamingIndex, -1);
}

// format is the index into the table, so it must be 0, 1 or 2, in the order BMP, JPEG, raw.
void CaptureController::OnStillFormat(int format)
{
    static constexpr const char* extensions[] = { ".bmp", ".jpg", ".raw" };
    naming_.base = ChangeExtension(naming_.base, extensions[format]);
    setText(1078, naming_.start());
}

void CaptureController::OnBrowseStillFile()
{
    const std::string chosen = chooseSavePath(&viewer_, stillFilter(checkedStillFormat(), true));
    if (chosen.empty())
        return;
    // The chosen path becomes the base first, because the name made next builds on it.
    naming_.base = chosen;
    MakeCaptureName(-1, 0);
}

// Checking the box makes a name at once; clearing it leaves the edit as it is.
void CaptureController::OnAutoNaming()
{
    if (checked(1084))
        MakeCaptureName(-1, 0);
}

// Setting both counters to 0 makes the next press of the button start a new series, as
// OnAdvanceCap() takes done below total for a running one.
void CaptureController::endSeries()
{
    advanceTimer_->stop();
    advTotal_ = 0;
    advDone_ = 0;
    if (auto* button = control<QAbstractButton>(1079))
        button->setText("Programmable Capture");
}

// One button both starts and stops: with 2 of 5 stills done a press ends the series, otherwise it
// reads the settings and starts one.
void CaptureController::OnAdvanceCap()
{
    auto* button = control<QAbstractButton>(1079);
    if (advDone_ < advTotal_) {
        endSeries();
        return;
    }
    const std::string path = (std::filesystem::path(engineGlobals().toolFolder) / "advcap.cfg").string();
    AdvanceCapSettings settings;
    if (!ReadAdvanceCapSettings(path, settings)) {
        platform::messageBox("Can not find file(" + path + ")");
        return;
    }
    // Only the check marks change: the still path keeps its extension.
    const int checkedId = settings.type == 1 ? 1160 : settings.type == 2 ? 1161 : 1159;
    if (auto* radio = control<QAbstractButton>(checkedId))
        radio->setChecked(true);
    advDone_ = 0;
    advTotal_ = settings.count;
    if (button)
        button->setText("Capture Stop");
    advanceTimer_->start(settings.interval);
}

void CaptureController::onAdvanceTimer()
{
    // The series ends with the viewer, as its stop ends it: a closed viewer has no frames to take.
    if (viewer_.closed()) {
        endSeries();
        return;
    }
    // Set only around this call, so that stills taken by hand still follow the dialog and naming
    // choices.
    timedStill_ = true;
    CaptureStill();
    timedStill_ = false;
    ++advDone_;
    // Tested after the still is taken, so a count of 0 takes one still, just as a count of 1 does.
    if (advDone_ >= advTotal_) {
        // The timer stops before any message is shown, so that no further tick adds a still
        // meanwhile.
        advanceTimer_->stop();
        // What the last stills had to say comes before the end of the series.
        engine_.showPendingMessageBoxes();
        platform::messageBox("Capture Done");
    }
}

} // namespace lumera

namespace lumera {

void CaptureController::OnCapEndByButton()
{
    if (auto* edit = control<QLineEdit>(1077))
        edit->setEnabled(false);
    engine_.state().set(vs::kRecordLimit, 65535);
}

// The limit follows the edit as it is now; OnCapStart() reads it again, so a number typed later
// still counts.
void CaptureController::OnCapEndByFixedNumber()
{
    if (auto* edit = control<QLineEdit>(1077))
        edit->setEnabled(true);
    engine_.state().set(vs::kRecordLimit, fixedCount());
}

void CaptureController::OnBrowseStreamFile()
{
    const std::string chosen = chooseSavePath(&viewer_, "ALL Files(*.*) | *.*; |DAT Files(*.dat) | *.dat; ||");
    if (!chosen.empty())
        setText(1076, chosen);
}

// Opens the file for the chosen kind of recording and then arms the engine. A failed open is
// reported and leaves the record type, the buttons and the timer as they were.
void CaptureController::OnCapStart()
{
    const ViewerState s = engine_.state();
    std::string path = text(1076);
    s.set(vs::kRecordIndex, 0);
    s.set(vs::kWriterBusy, 0);
    s.set(vs::kAviStop, 0);
    s.set(vs::kRecordLimit, checked(1295) ? fixedCount() : 65535);
    int type = 0;
    if (checked(1166))
        type = kRecordNoVideo;
    else if (checked(1162))
        type = kRecordJpeg;
    else if (checked(1163))
        type = kRecordBmp;
    else if (checked(1165))
        type = kRecordSensorJpeg;
    else if (checked(1164))
        type = kRecordAvi;
    if (type == 0)
        return; // no kind chosen: nothing to arm
    // Asked before the extension changes, so that the test sees the name just as the edit holds
    // it.
    const bool automatic = streamNaming_.automatic(path);
    if (type == kRecordAvi)
        path = ChangeExtension(path, ".avi");
    // A stream name must also leave room for the .exe package beside it; an AVI makes no package
    // and passes no such list.
    if (automatic)
        path = streamNaming_.take(path, type == kRecordAvi ? CaptureFiles() : CaptureFiles(streamFiles));
    // The edit names the file being written: the end of the recording packages that one.
    setText(1076, path);
    const FileCreation creation = automatic ? FileCreation::New : FileCreation::Replace;
    if (type == kRecordAvi) {
        if (!recorder_->startAvi(
                path, engine_.frameWidth(), engine_.frameHeight(), 30, aviLimit_, creation)) {
            platform::messageBox("Some error in AVI capturing");
            return;
        }
    } else if (!recorder_->startStream(path, creation)) {
        platform::messageBox("Can not create file(" + path + ")");
        return;
    }
    s.set(vs::kRecordIndex, 0);
    // Set only after the file is open and the index is back at 0, since this value marks a
    // recording as armed.
    s.set(vs::kRecordType, type);
    s.set(vs::kRegisterLog, checked(1085) ? 1 : 0);
    if (auto* start = control<QAbstractButton>(1292))
        start->setEnabled(false);
    if (auto* progress = control<QProgressBar>(1278))
        progress->setValue(0);
    recordTimer_->start(800);
}

// Only shows progress; it never ends the recording.
void CaptureController::onRecordTimer()
{
    // At least 1, because it is the divisor below.
    const int n = std::max(fixedCount(), 1);
    const int i = engine_.state().get(vs::kRecordIndex);
    // With a fixed count of 10 and index 4 this gives 5 * 100 / 10 = 50, worked out in 64 bits and
    // held at 100. Without one the value is a remainder that rises and falls: index 29 and n 1
    // give 100 % 30 = 10, which is no share of the work.
    const int position = checked(1295) ? std::min(100, static_cast<int>((std::int64_t{ i } + 1) * 100 / n))
                                       : (100 % std::max(i + 1, 1)) / n;
    if (auto* progress = control<QProgressBar>(1278))
        progress->setValue(position);
}

void CaptureController::finishCapEnd()
{
    if (auto* start = control<QAbstractButton>(1292))
        start->setEnabled(true);
    if (auto* progress = control<QProgressBar>(1278))
        progress->setValue(100);
}

// Ends the armed recording, waits for its file to be closed and reports the outcome. AVI files
// finish in their own branch; other streams may go on to become a package.
void CaptureController::OnCapEnd()
{
    recordTimer_->stop();
    const ViewerState s = engine_.state();
    const int type = s.get(vs::kRecordType);
    // Nothing is armed, or an earlier call has already ended the recording by setting the type to
    // -1.
    if (type <= 0)
        return;
    // The wait is at least a second: a state value of 2500000 gives 2500 ms, and anything under
    // 1000000 gives 1000.
    const int waitMs = std::max(1000000, s.get(vs::kSensorFrameMs)) / 1000;
    if (type == kRecordAvi) {
        s.set(vs::kAviStop, 1);
        platform::messageBox("Please click OK button\n  it is just for AVI save saving ");
        s.set(vs::kRecordType, -1);
        const StreamRecorder::EndResult result = recorder_->end(waitMs);
        if (result == StreamRecorder::EndResult::TimedOut) {
            platform::messageBox("Capturing Error!!");
            finishCapEnd();
            return;
        }
        // Reaching the size limit leaves a usable file, so its text is shown without the "stopped"
        // prefix and the success message still follows. Any other error, or a failed close, leaves
        // that message out.
        if (const std::string error = recorder_->error(); !error.empty())
            platform::messageBox(recorder_->aviFull() ? error : "Capturing stopped: " + error);
        if (result != StreamRecorder::EndResult::CloseFailed && (recorder_->error().empty() || recorder_->aviFull()))
            platform::messageBox("Capture Success!");
        finishCapEnd();
        return;
    }
    // Changed before the wait in end(), so that another call of this method returns at the type
    // test above.
    s.set(vs::kRecordType, -1);
    const StreamRecorder::EndResult result = recorder_->end(waitMs);
    if (result == StreamRecorder::EndResult::TimedOut) {
        platform::messageBox("Capturing Error!!");
        finishCapEnd();
        return;
    }
    if (result == StreamRecorder::EndResult::CloseFailed) {
        platform::messageBox("Unable to save grid list");
        return;
    }
    if (const std::string error = recorder_->error(); !error.empty()) {
        // The file holds every frame written before the failure; no package is made of it.
        platform::messageBox("Capturing stopped: " + error);
        finishCapEnd();
        return;
    }
    const std::string streamPath = text(1076);
    const std::string packageName = ChangeExtension(streamPath, ".exe");
    if (checked(1083)) {
        // package_ is a member kept between recordings, so the entries of an earlier package must
        // go first.
        package_.Reset();
        package_.AddFile(streamPath);
        const int code = package_.BuildFromImage(playerImage_, packageName, {}, nullptr);
        switch (code) {
        case stream::kSfxSuccess:
            platform::messageBox("Success with Stream Tool");
            // The stream file is removed only here, once the package that holds it has been built;
            // every other result leaves it on disk.
            std::remove(streamPath.c_str());
            break;
        case stream::kSfxNoEntries:
            platform::messageBox("Please add sensor register file!!");
            break;
        case stream::kSfxNoResource:
            platform::messageBox("Resource Error");
            break;
        default:
            // A package that could not be saved is warned of as every failed save is.
            platform::messageBox(PackageFailedText(package_, packageName), {},
                package_.error() != 0 ? platform::MB_ICONWARNING : 0u);
            break;
        }
    }
    finishCapEnd();
}

} // namespace lumera
