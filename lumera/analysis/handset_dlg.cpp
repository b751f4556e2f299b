// CHandsetDlg: the handset simulator window.
#include "lumera/analysis/handset_dlg.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusTipEvent>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/analysis/frame_snapshot.h"
#include "lumera/analysis/shaped_window_skin.h"
#include "lumera/capture_engine.h"

namespace lumera {

namespace {

// A key drawn with its normal and pressed pictures.
class PictureKey : public QAbstractButton {
public:
    PictureKey(QWidget* parent, int id, int normal, int pressed)
        : QAbstractButton(parent)
        , normal_(QString(":/lumera_handset/%1.png").arg(normal))
        , pressed_(QString(":/lumera_handset/%1.png").arg(pressed))
    {
        setObjectName(QString::number(id));
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(rect(), isDown() ? pressed_ : normal_);
    }

private:
    QImage normal_;
    QImage pressed_;
};

// The screen control: shows the last drawing.
class ScreenView : public QWidget {
public:
    ScreenView(QWidget* parent, const QImage& screen)
        : QWidget(parent)
        , screen_(screen)
    {
        setObjectName("1183");
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, screen_); }

private:
    // A reference to the dialog's own screen_, not a copy: the dialog assigns a new image there
    // and calls update(), and the next paint shows it.
    const QImage& screen_;
};

struct KeyPlace {
    int id, x, y, w, h, normal, pressed;
};

// Positions are in window pixels over the skin. The normal picture is not always the lower number:
// up uses 154 at rest and 153 while held, Cam 157 and 158.
constexpr KeyPlace kKeys[] = {
    { 1079, 224, 511, 110, 27, 150, 151 }, // Power
    { 1139, 176, 476, 32, 20, 154, 153 },  // up
    { 1140, 176, 518, 32, 20, 156, 155 },  // down
    { 1141, 167, 537, 54, 34, 157, 158 },  // Cam
    { 1200, 154, 497, 28, 22, 159, 160 },  // Left
    { 1201, 204, 497, 28, 22, 161, 162 },  // right
    { 1142, 177, 497, 30, 22, 164, 165 },  // Center
};

// The drawing thread runs below every other thread of the process.
void lowestPriority()
{
    // Linux keeps the nice value per thread, so passing the thread id lowers this thread alone; 19
    // is the weakest value.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
}

} // namespace

CHandsetDlg::CHandsetDlg(AllFormatViewerDlg& owner)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , platform::MessageWindow(this)
    , owner_(owner)
{
    setObjectName("145");
    setWindowTitle("Handset");
}

CHandsetDlg::~CHandsetDlg()
{
    // A drawing in progress still reads the engine and posts to this window: it ends first.
    {
        // The flag changes under the mutex so that drawLoop cannot test it, miss the change and
        // then sleep through the notify.
        std::lock_guard lock(drawMutex_);
        drawStop_ = true;
    }
    drawWake_.notify_one();
    // Not joinable when no drawing was ever started. Once the thread has ended, pictures it had
    // queued for this window are dropped by Qt together with the object.
    if (drawing_.joinable())
        drawing_.join();
}

// A show before CreateModeless has finished is ignored, because painting and the mouse handlers
// use skin_, which OnInitDialog creates. Hiding goes through at any time.
void CHandsetDlg::setVisible(bool visible)
{
    if (visible && !created_)
        return;
    QDialog::setVisible(visible);
}

platform::LParam CHandsetDlg::handleMessage(unsigned msg, platform::WParam, platform::LParam)
{
    // Closing only hides: the menu, the screen and the drawing thread stay, so a later
    // AddRegisterFile can show the window again.
    if (msg == platform::WM_CLOSE)
        hide();
    return 0;
}

void CHandsetDlg::CreateModeless()
{
    OnInitDialog();
    created_ = true;
}

bool CHandsetDlg::OnInitDialog()
{
    skin_ = std::make_unique<ShapedWindowSkin>(*this, qRgb(255, 255, 255));
    skin_->setResourceId(147);
    skin_->Apply(1);
    screen_ = QImage(HandsetScreen::kWidth, HandsetScreen::kHeight, QImage::Format_RGB32);
    screen_.fill(HandsetScreen::rgbOf(HandsetScreen::kBlank));
    screenView_ = new ScreenView(this, screen_);
    screenView_->setGeometry(46, 119, HandsetScreen::kWidth, HandsetScreen::kHeight);
    for (const KeyPlace& k : kKeys) {
        auto* key = new PictureKey(this, k.id, k.normal, k.pressed);
        key->setGeometry(k.x, k.y, k.w, k.h);
        connect(key, &QAbstractButton::clicked, this, [this, id = k.id] { onKey(id); });
    }
    ready_ = true;
    if (const CaptureEngine* engine = owner_.engine())
        SetFrameFormat(engine->frameWidth(), engine->frameHeight());
    // Must follow setGeometry, since it reads the size of the view; here that gives the full 288 x
    // 352.
    FitScreenToControl();
    return true;
}

void CHandsetDlg::SetFrameFormat(int width, int height)
{
    frameWidth_ = width;
    frameHeight_ = height;
}

void CHandsetDlg::FitScreenToControl()
{
    drawnWidth_ = screenView_ ? screenView_->width() : HandsetScreen::kWidth;
    drawnHeight_ = screenView_ ? screenView_->height() : HandsetScreen::kHeight;
}

// Limits the picture to 10 pixels up to the screen size, so 640 x 5 becomes 288 x 10. The new size
// reaches the screen with the next job, which copies it; until then the screen is blank.
void CHandsetDlg::SetScreenImageSize(int width, int height)
{
    drawnWidth_ = std::clamp(width, 10, HandsetScreen::kWidth);
    drawnHeight_ = std::clamp(height, 10, HandsetScreen::kHeight);
    ClearScreen();
}

void CHandsetDlg::ClearScreen()
{
    screen_.fill(HandsetScreen::rgbOf(HandsetScreen::kBlank));
    if (screenView_)
        screenView_->update();
}

// The menu takes the file before the drawing starts, because StartDrawThread copies the title and
// lines from it. Loading has armed the countdown to 20, so that drawing carries the menu.
void CHandsetDlg::AddRegisterFile(const std::string& path, const std::string& title)
{
    show();
    shown_ = true;
    menu_.AddRegisterFile(path, title);
    StartDrawThread();
}

void CHandsetDlg::onKey(int id)
{
    // Power and Cam return without a drawing; the five menu keys break out of the switch and
    // redraw with the changed menu.
    switch (id) {
    case 1079:
        hide();
        return;
    case 1141:
        // The still capture of the viewer, as the host's export takes it, when the capture tools are
        // there and the viewer is: a closed one has no frames to save.
        if (findViewerCommand(kStillCaptureCommand) && !owner_.closed()) {
            owner_.onCommand(kStillCaptureCommand);
        } else {
            status_ = "Still capture is not available";
            QStatusTipEvent tip(status_);
            QApplication::sendEvent(&owner_, &tip);
        }
        return;
    case 1139:
        menu_.up();
        break;
    case 1140:
        menu_.down();
        break;
    case 1200:
        menu_.left();
        break;
    case 1201:
        menu_.right();
        break;
    case 1142:
        menu_.center();
        break;
    default:
        return;
    }
    StartDrawThread();
}

// Starts at most one drawing at a time: a call while one is running is dropped and leaves the
// countdown alone. With the countdown at 20 the menu is drawn and 19 remains; at 19 nothing is
// drawn and 18 remains. So the menu is drawn at even values down to 2, then 0 draws the bare frame
// and sets -1, after which calls draw the frame alone.
void CHandsetDlg::StartDrawThread()
{
    if (!ready_)
        return;
    // What to draw is decided here, on the UI thread that changes the menu; the thread only composes.
    const int countdown = menu_.countdown();
    bool blank = false, withMenu = false;
    if (countdown == 0) {
        blank = true;
        menu_.setCountdown(-1);
    } else if (countdown > 0) {
        menu_.setCountdown(countdown - 1);
        if (countdown % 2 != 0)
            return;
        withMenu = true;
    }
    DrawJob job{ owner_.engine(), blank, withMenu, {}, drawnWidth_, drawnHeight_ };
    // The texts are copied into the job, so the thread does not read menu_ while a key changes it.
    if (withMenu) {
        const int file = menu_.currentFile();
        job.menu.title = menu_.title(file);
        for (const RegFuncItem& item : menu_.menu())
            job.menu.lines.push_back(item.name);
        job.menu.selection = menu_.selection();
    }
    // A plain bool is enough: it is cleared here and set again in showDrawing, both on the UI
    // thread.
    ready_ = false;
    ++drawsStarted_;
    {
        std::lock_guard lock(drawMutex_);
        drawJob_ = std::move(job);
    }
    // For the first job no thread is waiting yet. The notify is then lost without harm, as
    // drawLoop tests for a job before it sleeps.
    drawWake_.notify_one();
    // One thread draws for the window's life rather than one per drawing: on a busy machine a
    // lowest-priority thread takes minutes to end, and whoever joins it waits that long.
    if (!drawing_.joinable())
        drawing_ = std::thread([this] { drawLoop(); });
}

void CHandsetDlg::drawLoop()
{
    lowestPriority();
    std::unique_lock lock(drawMutex_);
    for (;;) {
        drawWake_.wait(lock, [this] { return drawStop_ || drawJob_; });
        // Stopping wins over a job still waiting, so the destructor waits for no more than the
        // drawing in progress.
        if (drawStop_)
            return;
        const DrawJob job = std::move(*drawJob_);
        // Moving out of an optional leaves it engaged; without the reset the same job would be
        // taken again.
        drawJob_.reset();
        // Composing runs unlocked, otherwise the UI thread would block in StartDrawThread or the
        // destructor behind a lowest-priority thread.
        lock.unlock();
        const FrameSnapshot frame = job.engine ? TakeDisplaySnapshot(*job.engine) : FrameSnapshot{};
        QImage picture = job.withMenu ? HandsetScreen::withMenu(frame, job.menu, job.width, job.height)
                                      : HandsetScreen::frameOnly(frame, job.width, job.height);
        // Widgets may only be touched on the UI thread, so the picture travels there as a queued
        // call.
        QMetaObject::invokeMethod(
            this, [this, blank = job.blank, picture = std::move(picture)] { showDrawing(blank, picture); },
            Qt::QueuedConnection);
        lock.lock();
    }
}

// ready_ is set last, once the picture is in place, and that lets the next StartDrawThread
// through. A blank drawing also repaints the window around the screen; its picture is the frame
// without a menu.
void CHandsetDlg::showDrawing(bool blank, QImage picture)
{
    if (blank) {
        ClearScreen();
        update();
    }
    screen_ = std::move(picture);
    screenView_->update();
    ready_ = true;
}

void CHandsetDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    skin_->Paint(p);
}

void CHandsetDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        skin_->mousePress(event->globalPosition().toPoint());
    QDialog::mousePressEvent(event);
}

void CHandsetDlg::mouseMoveEvent(QMouseEvent* event)
{
    // Moves are passed on whichever button is held, while press and release go to the skin for the
    // left button only. Global positions keep their meaning when the window itself moves.
    skin_->mouseMove(event->globalPosition().toPoint());
    QDialog::mouseMoveEvent(event);
}

void CHandsetDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        skin_->mouseRelease();
    QDialog::mouseReleaseEvent(event);
}

} // namespace lumera
