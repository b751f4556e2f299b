// StreamPlayerDlg: start-up, play-through and the seek, monitor and save commands.
#include "stream/stream_player_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/window_frame.h"
#include "stream/display_wind.h"
#include "stream/reg_monitor_dlg.h"
#include "stream/stream_about_dlg.h"

// The pictures are compiled in beside the dialog; a static link needs their registration pulled in.
static void initStreamResources()
{
    Q_INIT_RESOURCE(stream);
}

namespace stream {

namespace {
constexpr int kPlayButtons[] = { 1002, 1001, 1006, 1013, 1003, 1011, 1008, 1004 };
constexpr int kSysCommandAbout = 16;
} // namespace

QPixmap StreamPlayerDlg::picture(int id)
{
    initStreamResources();
    return QPixmap(QString(":/stream/%1.png").arg(id));
}

StreamPlayerDlg::StreamPlayerDlg(std::string programPath)
    : QDialog(nullptr)
    , programPath_(std::move(programPath))
{
    setObjectName("102");
    setWindowTitle("ZTStream Ver July.20.09");
    setWindowIcon(QIcon(picture(kIconProgram)));
    resize(475, 170);
    buildControls();
    setButtonBitmap(1002, kBitmapPlay);
    setButtonBitmap(1004, kBitmapStop);
    display_ = new CDisplayWind();
    display_->setImage(&playback_.image());
    monitor_ = new RegMonitorDlg(this);
    startTimer_.setSingleShot(true);
    connect(&startTimer_, &QTimer::timeout, this, [this] { PlayStreamOnce(); });
    connect(&playTimer_, &QTimer::timeout, this, [this] { tick(); });
}

StreamPlayerDlg::~StreamPlayerDlg()
{
    delete display_;
}

void StreamPlayerDlg::buildControls()
{
    const auto button = [this](int id, const char* text, int x, int y, int w, void (StreamPlayerDlg::*handler)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        b->setGeometry(x, y, w, 26);
        if (handler)
            connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    button(1000, "Read Image", 5, 5, 90, nullptr);
    button(1001, "Open Stream", 100, 5, 90, &StreamPlayerDlg::OnOpenStream);
    button(1002, "MYIMAGE", 195, 5, 90, &StreamPlayerDlg::PlayStream);
    button(1003, "Keep Play", 290, 5, 85, &StreamPlayerDlg::OnKeepPlay);
    button(1004, "Stop", 380, 5, 85, &StreamPlayerDlg::OnStop);
    button(1006, "1st Frame", 5, 40, 90, &StreamPlayerDlg::OnFirstFrame);
    button(1013, "<", 100, 40, 40, &StreamPlayerDlg::OnPrevFrame);
    auto* frame = new QLineEdit("0", this);
    frame->setObjectName("1012");
    frame->setGeometry(145, 40, 60, 26);
    button(1011, ">", 210, 40, 40, &StreamPlayerDlg::OnNextFrame);
    button(1008, "End Frame", 255, 40, 90, &StreamPlayerDlg::OnEndFrame);
    button(1023, "BMP Save", 350, 40, 115, &StreamPlayerDlg::OnBmpSave);
    auto* delay = new QLineEdit("0", this);
    delay->setObjectName("1018");
    delay->setValidator(new QIntValidator(0, 10000, delay));
    delay->setGeometry(5, 75, 60, 26);
    auto* regMon = new QCheckBox("Reg Mon", this);
    regMon->setObjectName("1022");
    regMon->setGeometry(70, 75, 90, 26);
    connect(regMon, &QCheckBox::clicked, this, &StreamPlayerDlg::OnRegMon);
    // The two kinds stand one above the other, where the longer caption has room to show whole.
    auto* compressed = new QRadioButton("Compression Type", this);
    compressed->setObjectName("1009");
    compressed->setGeometry(165, 75, 300, 26);
    auto* plain = new QRadioButton("Non Compression Type", this);
    plain->setObjectName("1010");
    plain->setGeometry(165, 110, 300, 26);
    for (const auto& [id, text, x] : { std::tuple{ 1025, "320", 5 }, std::tuple{ 1024, "240", 70 } }) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(QString::number(id));
        edit->setGeometry(x, 110, 60, 26);
    }
}

// A bitmap button shows its picture in place of its caption.
void StreamPlayerDlg::setButtonBitmap(int id, int bitmap)
{
    auto* b = control<QAbstractButton>(id);
    const QPixmap pixmap = picture(bitmap);
    b->setIcon(QIcon(pixmap));
    b->setIconSize(pixmap.size());
    if (!b->text().isEmpty()) {
        b->setAccessibleName(b->text());
        b->setText({});
    }
}

void StreamPlayerDlg::readControls()
{
    bool ok = false;
    const int delay = control<QLineEdit>(1018)->text().toInt(&ok);
    if (ok && delay >= 0 && delay <= 10000)
        delay_ = delay;
    const int frame = control<QLineEdit>(1012)->text().toInt(&ok);
    if (ok)
        currentFrame_ = frame;
    regMon_ = control<QCheckBox>(1022)->isChecked();
}

void StreamPlayerDlg::writeControls()
{
    control<QLineEdit>(1012)->setText(QString::number(currentFrame_));
}

bool StreamPlayerDlg::OnInitDialog()
{
    package_.setProgramPath(programPath_);
    const int result = package_.ExtractEntryAs(0, ".", "tmp");
    if (result != kSfxSuccess) {
        const std::string text = result == kSfxNoMarker || result == kSfxNoEntries ? "Archive contains no data" : "Internal Error";
        const int error = package_.error();
        if (error == 0)
            platform::messageBox(text);
        else if (result == kSfxWriteFailed)
            // The stream could not be saved (a full disk, a folder it may not write to): which file and why,
            // with the warning every failed save has.
            platform::messageBox(text + "\n" + platform::saveFailedText(platform::pathWithFolder(package_.GetEntryName(0)), error),
                {}, platform::MB_ICONWARNING);
        else
            platform::messageBox(text + "\n" + platform::fileErrorText(error));
        return false;
    }
    streamPath_ = package_.GetEntryName(0);
    startTimer_.start(500);
    return true;
}

void StreamPlayerDlg::setButtonsEnabled(bool enabled)
{
    for (int id : kPlayButtons)
        if (auto* b = control<QAbstractButton>(id))
            b->setEnabled(enabled);
}

void StreamPlayerDlg::PlayStreamOnce()
{
    playing_ = true;
    buttonsLocked_ = true;
    setButtonsEnabled(false);
    for (int id : { 1009, 1010 })
        control<QAbstractButton>(id)->setChecked(false);
    display_->setWindowTitle(QString::fromStdString(streamPath_));
    display_->MoveWindowTo(0, 0, 660, 540);
    display_->show();
    PlayStream();
}

void StreamPlayerDlg::OnOpenStream()
{
    setButtonsEnabled(false);
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Open;
    request.parent = this;
    const std::string chosen = platform::chooseFile(request).toStdString();
    if (chosen.empty()) {
        setButtonsEnabled(true);
        return;
    }
    // The window keeps its stream, name and picture until the chosen file is known to be a stream.
    if (const std::string reason = StreamPlayback::checkStreamFile(chosen); !reason.empty()) {
        platform::messageBox("Can not open " + chosen + "\n" + reason);
        setButtonsEnabled(true);
        return;
    }
    // A play-through under way is of the stream this one replaces: it ends as "Stop" ends it, so that
    // the new stream is the one played, named and sought.
    if (playThroughRunning()) {
        playing_ = false;
        keepPlaying_ = false;
        playback_.stop();
        endPlayThrough();
    }
    streamPath_ = chosen;
    PlayStreamOnce();
}

void StreamPlayerDlg::PlayStream()
{
    readControls();
    if (playThroughRunning())
        return; // one play-through at a time
    startPlayThrough();
}

void StreamPlayerDlg::startPlayThrough()
{
    setButtonBitmap(1002, kBitmapPlaying);
    damageTold_ = false;
    if (keepPlaying_) {
        if (beginKeepPlayPass())
            playTimer_.start(delay_);
        return;
    }
    if (!playback_.begin(streamPath_)) {
        endPlayThrough();
        return;
    }
    playing_ = true;
    playTimer_.start(delay_);
}

// Every pass of "Keep Play" begins here. A file that is no stream any more (rewritten, emptied, gone)
// would end each pass at once and begin the next, over and over, showing nothing: the loop ends as
// "Stop" ends it, with the box Open Stream gives such a file. false then.
bool StreamPlayerDlg::beginKeepPlayPass()
{
    std::string reason = StreamPlayback::checkStreamFile(streamPath_);
    if (reason.empty() && playback_.begin(streamPath_))
        return true;
    if (reason.empty()) // gone right after the check
        reason = StreamPlayback::checkStreamFile(streamPath_);
    OnStop();
    std::string text = "Can not open " + streamPath_;
    if (!reason.empty()) {
        text += '\n';
        text += reason;
    }
    platform::messageBox(text);
    return false;
}

void StreamPlayerDlg::tick()
{
    readControls();
    if (!playing_) {
        endPlayThrough();
        return;
    }
    playTimer_.setInterval(delay_);
    const StreamPlayback::Step step = playback_.next();
    switch (step) {
    case StreamPlayback::Step::Frame:
        showFrame();
        break;
    case StreamPlayback::Step::RegisterLog:
        showLog();
        break;
    case StreamPlayback::Step::Damaged:
        break; // told once the pass ends
    case StreamPlayback::Step::Skipped: {
        // The box runs its own loop: no record is read meanwhile.
        playTimer_.stop();
        platform::messageBox(playback_.message());
        if (playback_.playing() && playing_)
            playTimer_.start(delay_);
        break;
    }
    case StreamPlayback::Step::End:
        break;
    }
    currentFrame_ = playback_.framesRead();
    writeControls();
    if (!playback_.playing())
        endPlayThrough();
}

void StreamPlayerDlg::endPlayThrough()
{
    playTimer_.stop();
    if (playing_ && keepPlaying_) {
        tellDamaged(); // the next pass waits for the answer
        // A "Stop" or a close while the box was up has ended the loop.
        if (playing_ && keepPlaying_ && !playThroughRunning() && beginKeepPlayPass())
            playTimer_.start(delay_);
        return;
    }
    setButtonBitmap(1002, kBitmapPlay);
    if (buttonsLocked_) {
        buttonsLocked_ = false;
        setButtonsEnabled(true);
    }
    tellDamaged();
}

// Once per playback, however many passes a loop makes: a recording of thousands of damaged records
// must not ask thousands of times.
void StreamPlayerDlg::tellDamaged()
{
    if (damageTold_ || playback_.damagedFrames() == 0)
        return;
    damageTold_ = true;
    platform::messageBox(playback_.damagedReport());
}

void StreamPlayerDlg::OnKeepPlay()
{
    keepPlaying_ = true;
    playing_ = true;
    PlayStream();
}

void StreamPlayerDlg::OnStop()
{
    playing_ = false;
    keepPlaying_ = false;
    playTimer_.stop();
    setButtonBitmap(1004, kBitmapStop);
    for (int id : { 1003, 1001, 1006, 1013, 1011, 1008 })
        control<QAbstractButton>(id)->setEnabled(true);
    // The records read so far stay indexed.
    playback_.stop();
    currentFrame_ = playback_.frameCount();
    writeControls();
    endPlayThrough();
}

void StreamPlayerDlg::showFrame()
{
    const FrameImage& image = playback_.image();
    display_->SetImageSize(image.width, image.height);
    display_->show();
    display_->Redraw();
}

void StreamPlayerDlg::showLog()
{
    monitor_->Clear();
    for (const QString& line : QString::fromStdString(playback_.registerLog()).split('\n', Qt::SkipEmptyParts))
        monitor_->AddTextLine(QString(line).remove('\r'));
    tellLogFileFailure();
}

// Once until a log is saved again: on a full disk every log record would ask otherwise.
void StreamPlayerDlg::tellLogFileFailure()
{
    if (playback_.logFileError() == 0) {
        logFailureTold_ = false;
        return;
    }
    if (logFailureTold_)
        return;
    logFailureTold_ = true;
    // The box runs its own loop: no record is read meanwhile.
    const bool timing = playTimer_.isActive();
    playTimer_.stop();
    platform::messageBox(playback_.logFileReport());
    if (timing && playback_.playing() && playing_)
        playTimer_.start(delay_);
}

void StreamPlayerDlg::ShowRecord(int n)
{
    readControls();
    if (playback_.show(n)) {
        showFrame();
        if (playback_.hasRegisterLog())
            showLog();
    }
    writeControls();
}

void StreamPlayerDlg::OnFirstFrame()
{
    currentFrame_ = 0;
    writeControls();
    ShowRecord(currentFrame_);
}

void StreamPlayerDlg::OnEndFrame()
{
    currentFrame_ = playback_.frameCount() - 1;
    writeControls();
    ShowRecord(currentFrame_);
}

void StreamPlayerDlg::OnNextFrame()
{
    readControls();
    currentFrame_ = std::clamp(currentFrame_ + 1, 0, std::max(playback_.frameCount() - 1, 0));
    writeControls();
    ShowRecord(currentFrame_);
}

void StreamPlayerDlg::OnPrevFrame()
{
    readControls();
    currentFrame_ = std::clamp(currentFrame_ - 1, 0, std::max(playback_.frameCount() - 1, 0));
    writeControls();
    ShowRecord(currentFrame_);
}

void StreamPlayerDlg::OnRegMon()
{
    readControls();
    if (regMon_) {
        const QRect r = platform::outerFrame(*this);
        monitor_->PlaceBeside(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        placeMonitorUnder(r);
        monitor_->show();
    } else {
        monitor_->hide();
    }
}

void StreamPlayerDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (regMon_)
        placeMonitorUnder(platform::outerFrame(*this));
}

// By the frames the window manager gave the dialog and the monitor: the toolkit's account of a frame
// may be the client area alone (fluxbox tells it so at times), which would put the monitor over the
// dialog's bottom edge, or its title over the dialog.
void StreamPlayerDlg::placeMonitorUnder(const QRect& frame)
{
    platform::placeWindow(
        *monitor_, QPoint(frame.left(), frame.bottom() + 1), monitor_->size(), platform::SizeOf::Client);
}

void StreamPlayerDlg::OnBmpSave()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.parent = this;
    const std::string chosen = platform::chooseFile(request).toStdString();
    if (chosen.empty())
        return;
    if (const int error = playback_.saveBmp(chosen); error == StreamPlayback::kNoFrameShown)
        platform::messageBox("Can not save " + chosen);
    else if (error != 0)
        platform::messageBox("Can not save " + chosen + "\n" + platform::fileErrorText(error));
    writeControls();
}

void StreamPlayerDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        showSystemMenu(event->globalPosition().toPoint());
    QDialog::mousePressEvent(event);
}

void StreamPlayerDlg::showSystemMenu(const QPoint& globalPos)
{
    // The window system's own menu is not ours to extend here; the dialog offers its entry itself.
    QMenu menu(this);
    QAction* about = menu.addAction("&About Stream...");
    about->setObjectName(QString::number(kSysCommandAbout));
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kSysCommandAbout); });
    menu.exec(globalPos);
}

void StreamPlayerDlg::OnSysCommand(unsigned command)
{
    if ((command & 0xFFF0) != kSysCommandAbout)
        return;
    StreamAboutDlg about(this);
    about.exec();
}

void StreamPlayerDlg::closeEvent(QCloseEvent* event)
{
    playing_ = false;
    keepPlaying_ = false;
    playTimer_.stop();
    startTimer_.stop();
    playback_.stop();
    display_->hide();
    QDialog::closeEvent(event);
}

} // namespace stream
