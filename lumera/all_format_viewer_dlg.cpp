// AllFormatViewerDlg: construction, initialisation, close sequence, layouts, buttons and menus.
#include "lumera/all_format_viewer_dlg.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

#include "brokel/reg_if_client.h"
#include "lumera/captured_image_dlg.h"
#include "lumera/capture_engine.h"
#include "lumera/display_wnd.h"
#include "lumera/engine_globals.h"
#include "lumera/html_img_view.h"
#include "lumera/nd_view.h"
#include "lumera/pipeline_routines.h"
#include "lumera/shared/file_functions.h"
#include "lumera/startup_commands.h"
#include "outside/grabline/grabline.h"
#include "platform/core/instance.h"
#include "platform/core/messages.h"
#include "platform/core/process.h"
#include "platform/core/settings.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_drop.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_owner.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

namespace lumera {

namespace {

constexpr int kDialogId = 102;
constexpr const char* kDialogTitle = "ZTSensor All Format Viewer Ver Jun06a";
constexpr const char* kProfileName = "Lumera";
constexpr const char* kPlacementName = "ZTViewer";

// Menu 149 and the dialog's own commands.
constexpr int kCmdDisplayMode = 32784, kCmdAllFormatMode = 32785, kCmdCapturingMode = 32786;
constexpr int kCmdThumbCapture = 32812, kCmdMainRegControl = 32795, kCmdPersonalRegControl = 32808;
constexpr int kCmdDeleteSelected = 32772, kCmdDeleteAll = 32771, kCmdRescanAll = 32774;
// The system-menu command that opens the About dialog, and the message that carries such commands.
constexpr int kSysCommandAbout = 16;
constexpr int kCmdCapEnd = 1082;
constexpr unsigned kMsgSysCommand = 0x0112;

// The static control the capture driver is started with.
class DriverHost : public QLabel, public platform::MessageWindow {
public:
    explicit DriverHost(QWidget* parent)
        : QLabel(parent)
        , platform::MessageWindow(this, false)
    {
    }
    platform::LParam handleMessage(unsigned, platform::WParam, platform::LParam) override { return 0; }
};

std::string folderFile(const std::string& folder, const char* relative)
{
    return (std::filesystem::path(folder) / relative).string();
}

// The register control's export, found in the register control library beside this one.
using RegFuncCtlFn = void (*)(std::string);
RegFuncCtlFn findRegFuncCtl()
{
    static const std::unique_ptr<platform::Module> module
        = platform::Module::load(platform::moduleDirOf(reinterpret_cast<const void*>(&findRegFuncCtl)) / "libtessel.so");
    return module ? module->function<RegFuncCtlFn>("ZTRegFuncCtl") : nullptr;
}

// The length of a frame of the format and size the words give (0, no check, while they give none).
std::uint32_t expectedFrameLength(const ViewerState& s)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(
        ExpectedFrameLength(s.get(vs::kPixelFormat), s.get(vs::kWidth), s.get(vs::kHeight)), 0, UINT32_MAX));
}

} // namespace

AllFormatViewerDlg::AllFormatViewerDlg(platform::WindowHandle host)
    : QDialog(nullptr)
    , platform::MessageWindow(this)
    , host_(host)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(kDialogTitle);
    // The host whose handle opened it owns it: a click on the host must not bury the dialog.
    platform::setWindowOwner(*this, host);
    buildControls();
    startupTimer_ = new QTimer(this);
    connect(startupTimer_, &QTimer::timeout, this, [this] { startNextStartupCommand(); });
}

AllFormatViewerDlg::~AllFormatViewerDlg()
{
    closeViewer();
}

void AllFormatViewerDlg::buildControls()
{
    const auto place = [](QWidget* w, int id, int x, int y, int width, int height) {
        w->setObjectName(QString::number(id));
        w->setGeometry(x, y, width, height);
        return w;
    };
    const auto button = [&](int id, const char* text, int x, int y, int width) {
        auto* b = new QPushButton(text, this);
        place(b, id, x, y, width, 24);
        connect(b, &QPushButton::clicked, this, [this, id] { onCommand(id); });
        return b;
    };
    const auto check = [&](int id, const char* text, int x, int y, int width) {
        auto* c = new QCheckBox(text, this);
        place(c, id, x, y, width, 20);
        return c;
    };
    // Each set of radios excludes only its own members (still format, end mode, recording kind).
    const auto radio = [&](QButtonGroup* group, int id, const char* text, int x, int y, int width) {
        auto* r = new QRadioButton(text, this);
        place(r, id, x, y, width, 20);
        group->addButton(r);
        connect(r, &QRadioButton::clicked, this, [this, id] { onCommand(id); });
        return r;
    };
    auto* stillFormats = new QButtonGroup(this);
    auto* endModes = new QButtonGroup(this);
    auto* recordKinds = new QButtonGroup(this);

    streaming_ = button(1156, "Streaming", 8, 8, 154);
    streaming_->setCheckable(true);
    lengthCheck_ = check(1150, "CHK", 8, 38, 50);
    connect(lengthCheck_, &QCheckBox::clicked, this, [this] { applyLengthCheck(); });
    regAutoSave_ = check(1080, "Reg Auto Save", 60, 38, 102);
    button(1081, "Capture", 8, 64, 54);
    check(1084, "Auto Naming", 66, 66, 96);
    auto* bmp = radio(stillFormats, 1159, "Bmp", 8, 94, 50);
    radio(stillFormats, 1160, "Jpeg", 58, 94, 52);
    radio(stillFormats, 1161, "Raw", 112, 94, 50);
    bmp->setChecked(true);
    stillPath_ = new QLineEdit(this);
    place(stillPath_, 1078, 8, 120, 122, 22);
    button(1294, "..", 134, 120, 28);
    driverHost_ = new DriverHost(this);
    place(driverHost_, 1000, 8, 174, 154, 28);

    streamPath_ = new QLineEdit("C:\\ZTCap", this);
    place(streamPath_, 1076, 178, 8, 330, 22);
    button(1291, "..", 514, 8, 38);
    button(1292, "Cap Start", 178, 38, 90);
    button(1082, "Cap End", 274, 38, 90);
    auto* byButton = radio(endModes, 1293, "CapEnd by Button", 178, 70, 180);
    radio(endModes, 1295, "CapEnd by Fixed Number", 178, 94, 180);
    byButton->setChecked(true);
    radio(recordKinds, 1162, "Compression type", 414, 38, 140)->setChecked(true);
    radio(recordKinds, 1163, "Non Compression Type", 414, 58, 140);
    radio(recordKinds, 1164, "AVI ", 414, 78, 140);
    radio(recordKinds, 1165, "Raw(Sensor Jpeg)", 414, 98, 140);
    radio(recordKinds, 1166, "No Video", 414, 118, 140);
    fixedCount_ = new QLineEdit("60", this);
    place(fixedCount_, 1077, 364, 94, 44, 22);
    check(1083, "with *.exe(stream.exe)", 178, 122, 180)->setChecked(true);
    check(1085, "with Register  Log", 178, 146, 180);
    progress_ = new QProgressBar(this);
    place(progress_, 1278, 178, 178, 374, 18);

    button(1079, "Advance Cap", 8, 220, 110);

    // Capture controls act only once the capture code registered them.
    for (int id : { 1081, 1294, 1291, 1292, 1082, 1079 })
        if (auto* b = findChild<QPushButton*>(QString::number(id)))
            b->setEnabled(findViewerCommand(id) != nullptr);
}

bool AllFormatViewerDlg::Create(int mode)
{
    mode_ = mode;
    const bool ok = OnInitDialog();
    initialised_ = true;
    if (ok && driverRunning_)
        show();
    return ok;
}

bool AllFormatViewerDlg::OnInitDialog()
{
    EngineGlobals& g = engineGlobals();
    setAcceptDrops(true);
    closeTogether_ = false;
    stillFormat_ = 0;
    attachRegDump_ = 1;
    ztDisplay_ = platform::registerWindowMessage("ZT Display");
    engine_ = std::make_unique<CaptureEngine>();
    engine_->setImageImport(false, {});
    g.toolFolder = GetCurrentFolder();

    // The broker: two tries at the connection; without it the camera index is 0.
    int cameraIndex = 0;
    brokel::ConnectResult result;
    const std::filesystem::path broker = platform::moduleDirOf(reinterpret_cast<const void*>(&findRegFuncCtl)) / "brokel";
    regIf_ = brokel::RegIfClient::connect(broker, &result);
    const bool firstTry = regIf_ != nullptr;
    if (!regIf_)
        regIf_ = brokel::RegIfClient::connect(broker, &result);
    if (!regIf_)
        platform::messageBox("Can not connect RegisterServer1");
    if (firstTry) {
        int index = 0;
        if (regIf_->ZTCamConnect(&index) == brokel::Status::Ok)
            cameraIndex = index;
    }
    regAutoSave_->setChecked(false);
    if (cameraIndex < 0) {
        // Without a settings block neither frames nor commands can work: end here, as on a failed start.
        platform::messageBox("Can not connect RegisterServer3");
        return false;
    }
    if (!engine_->openSettings(cameraIndex)) {
        platform::messageBox("DDE Error");
        return false;
    }
    const ViewerState s = engine_->state();
    InitRBUSDriverMaster(MasterInitCode);
    s.set(vs::kDriverRevision, 0);
    s.set(vs::kDriverRevision, ReadRBUSMP(DriverDeviceId, 0x1001, 0xFFFF) + 0x300);
    s.set(vs::kPostmillResult, LoadPostmill(std::filesystem::path(g.toolFolder) / kPostmillFileName, postmill_));
    engine_->setPostmill(postmill_.entry);
    s.set(vs::kEngineVersion, kEngineVersionValue);
    dialogShown_ = true;
    engine_->initDenoise();
    if (!engine_->allocateBuffers()) {
        platform::messageBox("Memory Error");
        return false;
    }
    ShowViewerWindows();
    SetLengthCheck(expectedFrameLength(s));
    s.set(vs::kLengthCheck, 1);
    s.set(vs::kPixelFormat, 0);
    droppedFiles_.clear();
    mainControlFile_ = g.fifthString;
    engine_->setRawFrameCallback(g.rawCallback.load());
    engine_->setProcessedFrameCallback(g.processedCallback.load());
    engine_->setHostWindow(host_);
    if (postmill_.entry.init)
        postmill_.entry.init();

    engine_->setDialogWindow(messageHandle());
    engine_->resumeHandOvers();
    CaptureEngine::setCurrent(engine_.get());
    if (InitZTDXDriver2(static_cast<DriverHost*>(driverHost_)->messageHandle(), kStartFrameWidth, kStartFrameHeight, OnFrameCaptured) > 0) {
        SetDialogLayout(1);
        s.set(vs::kDriverStarted, 0);
        if (host_)
            engine_->sendToUi(host_, platform::WM_USER, kHostDriverStarted, 0);
        streaming_->setText("Streaming On");
        streaming_->setChecked(true);
        driverRunning_ = true;
    } else {
        driverRunning_ = false;
        closeViewer();
        return false;
    }
    preview_->setLive(true);
    lengthCheck_->setChecked(true);
    closeTogether_ = true;
    noFileDialog_ = false;
    const std::string startFile = folderFile(g.toolFolder, "Init/CFG/ZTFW.bin");
    if (NWFileCheck(startFile, 1))
        SendRegFileVer4(startFile, 0, 0);
    runStartupCommands();
    return true;
}

void AllFormatViewerDlg::ShowViewerWindows()
{
    EngineGlobals& g = engineGlobals();
    engine_->state().set(vs::kMagnifierFactor, 1);
    analysisFlags_ = 0;
    static constexpr ViewerTool order[] = { ViewerTool::HandsetSimulator, ViewerTool::VectorViewer,
        ViewerTool::HistogramViewer, ViewerTool::WaveViewer, ViewerTool::ImageProcess, ViewerTool::LostBitCheck,
        ViewerTool::OpticalAnalysis };
    for (ViewerTool t : order)
        if (const ViewerToolFactory* factory = findViewerTool(t))
            tools_[static_cast<std::size_t>(t)] = (*factory)(*this);
    const std::string captured = folderFile(g.toolFolder, "CapturedImage/");
    CreateFolderPath(captured);
    stillPath_->setText(QString::fromStdString(captured + "cap.bmp"));
    FindDisplayProgram();
    preview_ = std::make_unique<CDisplayWnd>();
    preview_->setEngine(engine_.get());
    preview_->SetOwner(this);
    RestorePreviewPlacement(kPlacementName);
    preview_->OpenDrawing(kStartFrameWidth, kStartFrameHeight);
    attachViewerTools(*this);
}

void AllFormatViewerDlg::FindDisplayProgram()
{
    // The outside display program is a window of another process; only top-level windows of this
    // process can be found by title here.
    displayParent_ = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "ZT7710Main") {
            const auto children = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            displayParent_ = children.isEmpty() ? nullptr : children.first();
            break;
        }
}

void AllFormatViewerDlg::runStartupCommands()
{
    auto commands = std::make_unique<StartupCommands>(folderFile(engineGlobals().toolFolder, "democfg.iex"));
    if (!commands->refusal().empty()) {
        platform::messageBox(commands->refusal());
        return;
    }
    // One command per turn of the event loop rather than all of them here: a long list neither keeps
    // the dialog from showing nor a close from being taken, and the close ends it.
    startupCommands_ = std::move(commands);
    startupTimer_->start(0);
}

void AllFormatViewerDlg::startNextStartupCommand()
{
    if (startupCommands_ && startupCommands_->startNext())
        return;
    startupTimer_->stop();
    const std::unique_ptr<StartupCommands> done = std::move(startupCommands_);
    const std::string failures = done ? done->failureText() : std::string();
    if (failures.empty())
        return;
    // One box for the whole list, after it: a box per command would hold the program, its host
    // included, until each was answered. Shown from the event loop, not from this dialog's timer,
    // which a close while the box is up may take away.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [failures] { platform::messageBox(failures); }, Qt::QueuedConnection);
}

void AllFormatViewerDlg::closeViewer()
{
    if (closed_ || !engine_)
        return;
    closed_ = true;
    startupTimer_->stop();
    startupCommands_.reset();
    // A recording in progress ends as "Cap End" ends it (the AVI gets its index, a stream its
    // package) before anything is taken down: nothing else finishes the file, and the program may
    // end right after this close.
    if (engine_->state().get(vs::kRecordType) > 0)
        runCommand(kCmdCapEnd);
    EngineGlobals& g = engineGlobals();
    const std::string endFile = folderFile(g.toolFolder, "Init/CFG/ZTEndFW.bin");
    if (NWFileCheck(endFile, 1))
        SendRegFileVer4(endFile, 0, 0);
    if (postmill_.entry.close) {
        postmill_.entry.close();
        postmill_.entry.close = nullptr;
    }
    const ViewerState s = engine_->state();
    s.set(vs::kExchangeOn, 0);
    s.set(vs::kProcessingEnabled, 0);
    endOwnedWindows();
    if (preview_) {
        SavePreviewPlacement(kPlacementName);
        preview_->close();
    }
    s.set(vs::kProcessingEnabled, 0);
    // No frame reaches the plug-in or this dialog any more, and nothing the driver's thread does
    // waits on this thread: the stop returns at once.
    engine_->stopHandOvers();
    if (driverRunning_ || streaming_->isChecked())
        FinishZTDXDriver();
    if (CaptureEngine::current() == engine_.get())
        CaptureEngine::setCurrent(nullptr);
    s.set(vs::kPopupSwitch, 0);
    preview_.reset();
    engine_->setPostmill({});
    postmill_ = {};
    engine_->setImageImport(false, {});
    engine_->releaseBuffers();
    engine_->closeDenoise();
    s.set(vs::kEngineStamp, 0);
    driverRunning_ = false;
    hide();
}

void AllFormatViewerDlg::endOwnedWindows()
{
    // The window system ends a window's owned windows with it, whether or not its close names them:
    // none stays up on a viewer that is gone, where a key of the handset or a save of a tool would
    // work on an engine without frames. Each takes its own close step (the lost-bit window lets go of
    // the engine's answer), which hides it, and is out of reach (tool() gives none any more). The
    // objects go with the dialog object: this close may have come in while one of them waits on a box
    // or a file dialog of its own.
    for (const std::unique_ptr<ViewerToolWindow>& window : tools_)
        if (window)
            window->close();
    if (capturedViewer_)
        capturedViewer_->hide();
    if (htmlHost_)
        htmlHost_->hide();
}

ViewerToolWindow* AllFormatViewerDlg::tool(ViewerTool t) const
{
    return closed_ ? nullptr : tools_[static_cast<std::size_t>(t)].get();
}

void AllFormatViewerDlg::PlaceControlDialog(int show)
{
    move(show ? QPoint(100, 100) : QPoint(-1000, -1000));
    dialogShown_ = show != 0;
}

void AllFormatViewerDlg::SetDialogLayout(int layout)
{
    switch (layout) {
    case 1:
        setFixedSize(170, 210);
        break;
    case 4:
        setFixedSize(560, 210);
        break;
    case 2:
        setFixedSize(560, 410);
        break;
    default:
        return;
    }
    // Grown near the screen's edge, it moves in as far as it takes; put off the screen, it stays there.
    if (dialogShown_)
        platform::fitToScreen(*this);
}

void AllFormatViewerDlg::RestorePreviewPlacement(const std::string& name)
{
    const platform::AppProfile profile(kProfileName);
    const std::string section = name + "-DWnd";
    preview_->setTopFocus(profile.getInt(section, "TFocus", 0) != 0);
    const int left = profile.getInt(section, "Left", 10);
    const int top = profile.getInt(section, "Top", 10);
    const int right = profile.getInt(section, "Right", engine_->frameWidth() + 14);
    const int bottom = profile.getInt(section, "Bottom", engine_->frameHeight());
    preview_->setWindowRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void AllFormatViewerDlg::SavePreviewPlacement(const std::string& name)
{
    platform::AppProfile profile(kProfileName);
    const std::string section = name + "-DWnd";
    preview_->RememberWindowRect();
    const QRect r = preview_->windowRect();
    profile.writeInt(section, "TFocus", preview_->topFocus() ? 1 : 0);
    profile.writeInt(section, "Left", r.left());
    profile.writeInt(section, "Top", r.top());
    profile.writeInt(section, "Right", r.left() + r.width());
    profile.writeInt(section, "Bottom", r.top() + r.height());
}

void AllFormatViewerDlg::onStreamingButton()
{
    if (!engine_ || closed_)
        return;
    if (streaming_->isChecked()) {
        engine_->resumeHandOvers();
        CaptureEngine::setCurrent(engine_.get());
        InitZTDXDriver2(static_cast<DriverHost*>(driverHost_)->messageHandle(), kStartFrameWidth, kStartFrameHeight, OnFrameCaptured);
    } else {
        engine_->stopHandOvers();
        FinishZTDXDriver();
    }
}

void AllFormatViewerDlg::applyLengthCheck()
{
    if (!engine_ || closed_)
        return;
    const ViewerState s = engine_->state();
    if (lengthCheck_->isChecked()) {
        SetLengthCheck(expectedFrameLength(s));
        s.set(vs::kLengthCheck, 1);
    } else {
        SetLengthCheck(0);
        s.set(vs::kLengthCheck, 0);
    }
}

void AllFormatViewerDlg::runCommand(int id)
{
    if (const ViewerCommand* command = findViewerCommand(id))
        (*command)(*this);
}

void AllFormatViewerDlg::onCommand(int id)
{
    // A closed viewer is gone: a late command (an export, a key of a window it owned) opens nothing
    // and takes no still from an engine without frames.
    if (closed_)
        return;
    const auto showTool = [this](ViewerTool t, int bit) {
        if (ViewerToolWindow* window = tool(t)) {
            analysisFlags_ |= bit;
            window->show();
        }
    };
    switch (id) {
    case 1156:
        onStreamingButton();
        break;
    case 1150:
        applyLengthCheck();
        break;
    case 1159:
    case 1160:
    case 1161:
        stillFormat_ = id - 1159;
        runCommand(id);
        break;
    case kCmdDisplayMode:
        SetDialogLayout(1);
        break;
    case kCmdAllFormatMode:
        SetDialogLayout(4);
        break;
    case kCmdCapturingMode:
        SetDialogLayout(2);
        break;
    case cmd::kVectorViewer:
        showTool(ViewerTool::VectorViewer, 1);
        break;
    case cmd::kWaveViewer:
        showTool(ViewerTool::WaveViewer, 2);
        break;
    case cmd::kHistoViewer:
        showTool(ViewerTool::HistogramViewer, 4);
        break;
    case cmd::kOptical:
        if (preview_)
            platform::postMessage(preview_->messageHandle(), WM_COMMAND, cmd::kOptical, 0);
        break;
    case cmd::kLostBit:
        if (ViewerToolWindow* window = tool(ViewerTool::LostBitCheck))
            window->show();
        break;
    case cmd::kImageControl:
        if (ViewerToolWindow* window = tool(ViewerTool::ImageProcess)) {
            if (window->shown())
                window->hide();
            else
                window->show();
        }
        break;
    case cmd::kCenterMarking:
        if (engine_)
            engine_->state().set(vs::kCentrePixel, 0);
        break;
    case kCmdMainRegControl:
        if (const RegFuncCtlFn regFuncCtl = findRegFuncCtl())
            regFuncCtl(mainControlFile_);
        break;
    case kCmdPersonalRegControl:
        platform::startProgram({ "Sorvel" });
        break;
    case kCmdDeleteSelected:
    case kCmdDeleteAll:
    case kCmdRescanAll:
        break;
    default:
        runCommand(id);
        break;
    }
}

void AllFormatViewerDlg::showPopupMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    const auto add = [&](const char* text, int id, bool enabled = true) {
        QAction* action = menu.addAction(text);
        action->setObjectName(QString::number(id));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
        return action;
    };
    add("&Display Mode", kCmdDisplayMode);
    add("&All format Viewer Mode", kCmdAllFormatMode);
    add("&Capturing Mode", kCmdCapturingMode);
    menu.addSeparator();
    ViewerToolWindow* imageProcess = tool(ViewerTool::ImageProcess);
    QAction* imageControl = add("&Image control Tool", cmd::kImageControl, imageProcess != nullptr);
    imageControl->setCheckable(true);
    imageControl->setChecked(imageProcess && imageProcess->shown());
    add("Capture - Thumb", kCmdThumbCapture, findViewerCommand(kCmdThumbCapture) != nullptr);
    add("Open Main Reg Control", kCmdMainRegControl, findRegFuncCtl() != nullptr);
    add("Open Personal Reg Control", kCmdPersonalRegControl);
    menu.addSeparator();
    add("Delete Selected one", kCmdDeleteSelected);
    add("Delete All", kCmdDeleteAll);
    add("Re scan All", kCmdRescanAll);
    menu.exec(globalPos - QPoint(menu.sizeHint().width() / 2, 0));
}

void AllFormatViewerDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && engine_ && (engine_->state().get(vs::kPopupSwitch) & 0x100))
        showPopupMenu(event->globalPosition().toPoint());
    else if (event->button() == Qt::RightButton)
        showSystemMenu(event->globalPosition().toPoint());
    QDialog::mousePressEvent(event);
}

void AllFormatViewerDlg::showSystemMenu(const QPoint& globalPos)
{
    // The window system's own menu is not ours to extend here; the dialog offers its entry itself.
    QMenu menu(this);
    QAction* about = menu.addAction("&About Lumera...");
    about->setObjectName(QString::number(kSysCommandAbout));
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kSysCommandAbout); });
    menu.exec(globalPos);
}

void AllFormatViewerDlg::OnSysCommand(platform::WParam command)
{
    if ((command & 0xFFF0) != kSysCommandAbout)
        return;
    QDialog about(this);
    about.setObjectName("100");
    about.setWindowTitle("About Lumera");
    auto* layout = new QHBoxLayout(&about);
    auto* icon = new QLabel(&about);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(new QLabel("Lumera Version 1.0", &about));
    auto* ok = new QPushButton("OK", &about);
    ok->setObjectName("1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &about, &QDialog::accept);
    layout->addWidget(ok);
    about.exec();
}

void AllFormatViewerDlg::dragEnterEvent(QDragEnterEvent* event)
{
    platform::acceptFileDrag(event);
}

void AllFormatViewerDlg::dropEvent(QDropEvent* event)
{
    if (const auto files = platform::takeFileDrop(event, "Can not open ", ""))
        OnDropFiles(*files);
}

void AllFormatViewerDlg::OnDropFiles(const std::vector<std::string>& paths)
{
    if (paths.size() > 1)
        platform::messageBox("Don't put 2 or more file at the same time");
    if (paths.empty())
        return;
    const ViewerState s = engine_ ? engine_->state() : ViewerState();
    s.set(vs::kProcessingEnabled, 0);
    droppedFiles_.append(paths.front());
    s.set(vs::kProcessingEnabled, 1);
}

void AllFormatViewerDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        noFileDialog_ = true;
        runCommand(1081);
        noFileDialog_ = false;
        return;
    }
    QDialog::keyPressEvent(event);
}

void AllFormatViewerDlg::closeEvent(QCloseEvent* event)
{
    closeViewer();
    event->accept();
}

void AllFormatViewerDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !preview_)
        return;
    // The window manager minimises the dialog with the host that owns it: the preview goes with it and
    // comes back with it, so that no preview is left on show with its controls out of reach.
    if (isMinimized()) {
        if (preview_->isVisible() && !preview_->isMinimized()) {
            previewMinimisedWithDialog_ = true;
            preview_->showMinimized();
        }
    } else if (previewMinimisedWithDialog_) {
        previewMinimisedWithDialog_ = false;
        if (preview_->isMinimized())
            preview_->showNormal();
    }
}

void AllFormatViewerDlg::onFrameNotice()
{
    if (!engine_)
        return;
    EngineGlobals& g = engineGlobals();
    if (preview_ && preview_->live() && !closed_)
        preview_->Refresh();
    if (!sawFrameNotice_ && preview_ && !closed_) {
        // Shown once it has its size: a hidden window learns its first size only when shown, and in
        // fit mode that size becomes the wanted preview size.
        sawFrameNotice_ = true;
        preview_->show();
        preview_->view()->show();
        g.previewShown = true;
    }
    engine_->frameNoticeHandled();
}

platform::LParam AllFormatViewerDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (msg == kFrameNotice) {
        onFrameNotice();
        return 0;
    }
    if (msg == ztDisplay_ || msg == kMsgDisplayCommand)
        return OnZtDisplayMessage(wParam, lParam);
    switch (msg) {
    case kMsgShowPendingBoxes:
        if (engine_)
            engine_->showPendingMessageBoxes();
        return 0;
    case kMsgCaptureRequest:
        return OnCaptureRequest(wParam, lParam);
    case kMsgImageExchange:
        OnImageExchangeMessage(wParam, lParam);
        return 0;
    case platform::WM_CLOSE:
        closeViewer();
        return 0;
    case WM_COMMAND:
        onCommand(static_cast<int>(wParam & 0xFFFF));
        return 0;
    case kMsgSysCommand:
        OnSysCommand(wParam);
        return 0;
    default:
        return 0;
    }
}

} // namespace lumera
