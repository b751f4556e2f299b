// CaptureController: still capture, naming and programmable capture.
#include "lumera/capture/capture_controller.h"

#include <filesystem>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/capture/advance_capture.h"
#include "lumera/capture_engine.h"
#include "lumera/engine_globals.h"
#include "lumera/shared/path_text.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"

namespace lumera {

namespace {

constexpr const char* kControllerName = "captureController";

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
    naming_.base = text(1078);
    naming_.counter = 0;
    advanceTimer_ = new QTimer(this);
    connect(advanceTimer_, &QTimer::timeout, this, [this] { onAdvanceTimer(); });
}

CaptureController::~CaptureController() = default;

CaptureController& CaptureController::of(AllFormatViewerDlg& viewer)
{
    if (auto* existing = viewer.findChild<CaptureController*>(kControllerName, Qt::FindDirectChildrenOnly))
        return *existing;
    return *new CaptureController(viewer);
}

template <class T> T* CaptureController::control(int id) const
{
    return viewer_.findChild<T*>(QString::number(id));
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

int CaptureController::checkedStillFormat() const
{
    if (checked(1160))
        return kStillJpeg;
    if (checked(1161))
        return kStillRaw;
    return kStillBmp;
}

void CaptureController::CaptureStill()
{
    const ViewerState s = engine_.state();
    s.set(vs::kProcessingEnabled, 0);
    const int format = checkedStillFormat();
    if (format == kStillRaw) {
        platform::sleepMs(50);
        s.set(vs::kResolutionValid, 0);
    }
    if (format == kStillRaw || !checked(1080))
        stills_.clearRegisterDump();
    else
        stills_.makeRegisterDump();
    std::string name;
    if (viewer_.noFileDialog() || timedStill_ || checked(1084)) {
        name = text(1078);
        MakeCaptureName(-1, 0);
    } else {
        name = chooseSavePath(&viewer_, stillFilter(format, false));
        if (name.empty()) {
            s.set(vs::kResolutionValid, 1);
            s.set(vs::kProcessingEnabled, 1);
            return;
        }
    }
    stills_.waitForPipeline();
    stills_.saveStill(name, format);
    s.set(vs::kResolutionValid, 1);
    s.set(vs::kProcessingEnabled, 1);
}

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
    if (viewer_.noFileDialog() || checked(1084)) {
        MakeCaptureName(s.get(vs::kRequestNamingIndex), (s.get(vs::kRequestCode) >> 20) & 0xF);
        viewer_.setRequestedCaptureName(text(1078));
    } else {
        const std::string chosen = chooseSavePath(&viewer_, stillFilter(viewer_.stillFormat(), true));
        if (chosen.empty()) {
            s.set(vs::kProcessingEnabled, 1);
            return;
        }
        viewer_.setRequestedCaptureName(chosen);
    }
    stills_.waitForPipeline();
    const int format = (s.get(vs::kLastRequestCode) & 0xF0) >> 4;
    if (format >= 3)
        stills_.saveStillByFlags(viewer_.requestedCaptureName(), format);
    else
        stills_.saveStill(viewer_.requestedCaptureName(), format);
    s.set(vs::kProcessingEnabled, 1);
    s.set(vs::kResolutionValid, 1);
}

void CaptureController::MakeCaptureName(int index, int mode)
{
    if (mode == 3 || mode == 2) {
        setText(1078, naming_.make(index, mode, text(1078), CaptureTitle()));
        return;
    }
    setText(1078, naming_.make(index, mode, text(1078), {}));
    if (index != -1)
        engine_.state().set(vs::kRequestNamingIndex, -1);
}

void CaptureController::OnStillFormat(int format)
{
    static constexpr const char* extensions[] = { ".bmp", ".jpg", ".raw" };
    naming_.base = ChangeExtension(naming_.base, extensions[format]);
    setText(1078, naming_.base);
}

void CaptureController::OnBrowseStillFile()
{
    const std::string chosen = chooseSavePath(&viewer_, stillFilter(checkedStillFormat(), true));
    if (chosen.empty())
        return;
    naming_.base = chosen;
    MakeCaptureName(-1, 0);
}

void CaptureController::OnAutoNaming()
{
    if (checked(1084))
        MakeCaptureName(-1, 0);
}

void CaptureController::OnAdvanceCap()
{
    auto* button = control<QAbstractButton>(1079);
    if (advDone_ < advTotal_) {
        advanceTimer_->stop();
        advTotal_ = 0;
        advDone_ = 0;
        if (button)
            button->setText("Programmable Capture");
        return;
    }
    const std::string path = (std::filesystem::path(engineGlobals().toolFolder) / "advcap.cfg").string();
    const std::string found = platform::findFileCaseInsensitive(path).value_or(path).string();
    AdvanceCapSettings settings;
    if (!ReadAdvanceCapSettings(found, settings)) {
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
    timedStill_ = true;
    CaptureStill();
    timedStill_ = false;
    ++advDone_;
    if (advDone_ >= advTotal_) {
        advanceTimer_->stop();
        platform::messageBox("Capture Done");
    }
}

} // namespace lumera
