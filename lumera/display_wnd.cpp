// CDisplayWnd: fit-mode sizing, refresh, the context menu and its commands.
#include "lumera/display_wnd.h"

#include <algorithm>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QResizeEvent>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/capture_engine.h"
#include "lumera/nd_view.h"
#include "lumera/preview_geometry.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_frame.h"

namespace lumera {

// Keeps the preview window, the view inside it and the shared viewer state in step, and turns menu
// commands into changes of that state. Refresh goes from state to window: it reads the wanted
// size, places the window and draws. resizeEvent goes the other way and, in fit mode, stores the
// size the window really got. The menu is built from the same state words that onCommand writes,
// while tool windows are reached through the owner. Until setEngine has supplied an engine,
// Refresh and onCommand do nothing; a missing owner only disables the tool entries.
CDisplayWnd::CDisplayWnd()
    : QWidget(nullptr, Qt::Window)
    , platform::MessageWindow(this)
{
    setObjectName("CDisplayWnd");
    setWindowTitle("ZViewer .");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(QRect(QPoint(-1000, -1000), QPoint(10, 10)));
    view_ = new CNDView(this);
    view_->setGeometry(0, 0, 10, 10);
    view_->SetFrame(this);
    view_->SetScrollExtent(32, 32);
    view_->hide();
}

CDisplayWnd::~CDisplayWnd() = default;

void CDisplayWnd::setEngine(CaptureEngine* engine)
{
    engine_ = engine;
    view_->setEngine(engine);
}

void CDisplayWnd::OpenDrawing(int width, int height)
{
    view_->OpenDrawing(width, height);
}

void CDisplayWnd::Refresh()
{
    if (!engine_)
        return;
    const ViewerState s = engine_->state();
    // With a zoom percent of 1 or more, or with a size that is already in place, only the picture
    // is redrawn. This path neither places nor shows the window and leaves live_ as it is.
    if (s.get(vs::kZoomPercent) >= 1 || (imageWidth_ == s.get(vs::kViewWidth) && imageHeight_ == s.get(vs::kViewHeight))) {
        view_->Draw();
        return;
    }
    // A width or height word of 65535 or more asks for the native size: both words are then
    // replaced by the current frame size, and the scroll extent follows the frame instead of the
    // 32 x 32 of fit mode.
    if (s.get(vs::kViewWidth) < 65535 && s.get(vs::kViewHeight) < 65535) {
        view_->SetScrollExtent(32, 32);
        view_->geometry().setNativeSize(false);
    } else {
        s.set(vs::kViewWidth, engine_->frameWidth());
        s.set(vs::kViewHeight, engine_->frameHeight());
        view_->SetScrollExtent(engine_->frameWidth(), engine_->frameHeight());
        view_->geometry().setNativeSize(true);
    }
    // Sizes come from words anyone may write: a window of at least one pixel and at most the
    // largest frame.
    imageWidth_ = std::clamp(s.get(vs::kViewWidth), 1, kMaxFrameSide);
    imageHeight_ = std::clamp(s.get(vs::kViewHeight), 1, kMaxFrameSide);
    // The limited values go back into the state so that the next Refresh finds words and members
    // equal and only draws. A width word of 20000 becomes 16384; left at 20000, it would differ
    // each time and start the placing again.
    s.set(vs::kViewWidth, imageWidth_);
    s.set(vs::kViewHeight, imageHeight_);
    // Taken before the window is placed, so windowRect_ holds the frame as it was ahead of this
    // change of size.
    RememberWindowRect();
    // The window system adds its own frame: the client area is the image, as far as the screen has
    // room for it; in fit mode a smaller window shows the image scaled down to it. A client area or an
    // outer frame of that size already stays as it was placed (a frame the host asked for stays that
    // frame, its decoration included).
    const QSize image(imageWidth_, imageHeight_);
    if (const QRect frame = platform::expectedFrame(*this); size() != image && frame.size() != image)
        place({ frame.topLeft(), image, true });
    live_ = true;
    show();
    // A resize event during placing or showing may have set both members to a smaller client area,
    // so the view gets the members as they stand now, not the size first asked for.
    view_->SetDisplaySize(imageWidth_, imageHeight_);
    view_->Draw();
}

void CDisplayWnd::RememberWindowRect()
{
    windowRect_ = platform::outerFrame(*this);
}

void CDisplayWnd::placeFrame(const QRect& frame)
{
    // The size here is that of the outer frame, so the decoration is taken out of it rather than
    // added around it.
    place({ frame.topLeft(), frame.size(), false });
}

void CDisplayWnd::place(const Placement& placement)
{
    // Placed with the decoration it is expected to get, so that it shows once where it goes; its
    // picture keeps its aspect where the screen has less room.
    platform::placeWindow(*this, placement.corner, placement.size,
        placement.ofClient ? platform::SizeOf::Client : platform::SizeOf::Frame,
        [](const QRect& frame, const QMargins& m) {
            const QSize decoration(m.left() + m.right(), m.top() + m.bottom());
            const QRect area = platform::screenAreaFor(frame);
            // Without a usable screen area there is nothing to fit into, and the frame is kept as
            // requested.
            if (area.isEmpty())
                return frame;
            // The aspect to keep is that of the picture, not of the frame, so the decoration is
            // taken off first and added back after scaling. A 1616 x 1239 frame with 16 x 39 of
            // decoration holds a 1600 x 1200 picture; a 1296 x 1000 screen area leaves it 1280 x
            // 961. The lower bound of 1 covers frames smaller than their own decoration.
            int width = std::max(frame.width() - decoration.width(), 1);
            int height = std::max(frame.height() - decoration.height(), 1);
            fitPictureInto(
                width, height, area.width() - decoration.width(), area.height() - decoration.height());
            return platform::fitFrameInto(QRect(frame.topLeft(), QSize(width, height) + decoration), area);
        });
}

void CDisplayWnd::resizeEvent(QResizeEvent* event)
{
    const int cx = event->size().width(), cy = event->size().height();
    // In fit mode a new window size becomes the wanted size. Members and state words change
    // together; otherwise the next Refresh would see a difference and resize the window again. At
    // a fixed zoom the words stay untouched and only the view's geometry follows.
    if (engine_ && engine_->state().get(vs::kZoomPercent) < 1) {
        imageWidth_ = cx;
        imageHeight_ = cy;
        engine_->state().set(vs::kViewWidth, cx);
        engine_->state().set(vs::kViewHeight, cy);
        view_->SetDisplaySize(cx, cy);
    }
    view_->setGeometry(0, 0, cx, cy);
    // The constructor hides the view, so the first resize is what makes it visible.
    view_->show();
}

void CDisplayWnd::closeEvent(QCloseEvent* event)
{
    // Closing only hides the frame; the dialog destroys it.
    live_ = false;
    hide();
    event->ignore();
}

// Built anew for each use, so check marks and enabled entries match the state at that moment. Each
// action has its command id as object name and passes it to onCommand; the submenus belong to the
// returned menu and are destroyed with it.
std::unique_ptr<QMenu> CDisplayWnd::buildContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const ViewerState s = engine_ ? engine_->state() : ViewerState();
    const auto add = [this](QMenu* to, const char* text, int id, bool enabled = true) {
        QAction* action = to->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::number(id));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
        return action;
    };
    const auto check = [](QAction* action, bool on) {
        action->setCheckable(true);
        action->setChecked(on);
    };

    // Building the menu also repairs the state: a factor other than 1 or 2, such as 0, is stored
    // as 3, so exactly one of the three zoom entries is checked.
    if (s.get(vs::kMagnifierFactor) != 1 && s.get(vs::kMagnifierFactor) != 2)
        s.set(vs::kMagnifierFactor, 3);
    QMenu* zoom = menu->addMenu("Zoom");
    check(add(zoom, "2x", cmd::kZoom2x), s.get(vs::kMagnifierFactor) == 1);
    check(add(zoom, "4x", cmd::kZoom4x), s.get(vs::kMagnifierFactor) == 2);
    check(add(zoom, "8x", cmd::kZoom8x), s.get(vs::kMagnifierFactor) == 3);
    check(add(zoom, "Zoom Fixed", cmd::kZoomFixed), view_->geometry().zoomFixed());
    QMenu* position = menu->addMenu("Position Adjust");
    add(position, "Line base ", cmd::kLineBase, false);
    add(position, "Rectangle Base", cmd::kRectangleBase, false);
    add(menu.get(), "Show Control Dlg", cmd::kShowControlDlg);
    const bool imageControl = owner_ && owner_->tool(ViewerTool::ImageProcess);
    add(menu.get(), "Shaw Image Control", cmd::kImageControl, imageControl);

    // In format 1 the four order values select a Bayer pattern instead of a YUV byte order. Only
    // the labels change: order 2 reads RG/GB rather than VYUY, with the same command id and stored
    // value.
    const bool bayer = s.get(vs::kPixelFormat) == 1;
    QMenu* sequence = menu->addMenu("Sequence");
    const int order = s.get(vs::kComponentOrder);
    check(add(sequence, bayer ? "BG/GR" : "YUYV", cmd::kSeqYuyv), order == 0);
    check(add(sequence, bayer ? "GB/RG" : "YVYU", cmd::kSeqYvyu), order == 1);
    check(add(sequence, bayer ? "RG/GB" : "VYUY", cmd::kSeqVyuy), order == 2);
    check(add(sequence, bayer ? "GR/BG" : "UYVY", cmd::kSeqUyvy), order == 3);

    QMenu* mode = menu->addMenu("Mode");
    const int format = s.get(vs::kPixelFormat);
    check(add(mode, "Non Processing", cmd::kModeNone), format == 103);
    check(add(mode, "YUV", cmd::kModeYuv), format == 0);
    check(add(mode, "RGB raw", cmd::kModeRaw), format == 1);
    check(add(mode, "RGB 565", cmd::kMode565), format == 2);
    check(add(mode, "RGB 555", cmd::kMode555), format == 4);
    check(add(mode, "RGB 444", cmd::kMode444), format == 5);
    check(add(mode, "RGB 422", cmd::kMode422), format == 3);
    check(add(mode, "Jpeg Mode", cmd::kModeJpeg), format == 6);

    QMenu* processing = menu->addMenu("Image Processing");
    check(add(processing, "RGB interpolation", cmd::kInterpolation), s.get(vs::kBayerConversionSelect) == 1);

    // The bits are those onCommand toggles: 1 vector, 2 wave, 4 histogram. A check mark follows
    // the bit, while the enabled state follows whether the owner has the tool.
    const int flags = owner_ ? owner_->analysisWindowFlags() : 0;
    const auto has = [this](ViewerTool tool) { return owner_ && owner_->tool(tool); };
    QMenu* analysis = menu->addMenu("Analysis");
    check(add(analysis, "Vector Viewer", cmd::kVectorViewer, has(ViewerTool::VectorViewer)), flags & 1);
    check(add(analysis, "Histo Viewer", cmd::kHistoViewer, has(ViewerTool::HistogramViewer)), flags & 4);
    check(add(analysis, "Wave Viewer", cmd::kWaveViewer, has(ViewerTool::WaveViewer)), flags & 2);
    add(analysis, "DLI Testing(Lost bit)", cmd::kLostBit, has(ViewerTool::LostBitCheck));
    add(analysis, "Optical Analysis", cmd::kOptical, has(ViewerTool::OpticalAnalysis));
    QMenu* tool = menu->addMenu("Tool");
    add(tool, "Center Marking", cmd::kCenterMarking, false);
    add(menu.get(), "Image Control Tool", cmd::kImageControl, imageControl);
    add(menu.get(), "RegBuf View", cmd::kRegBufView, false);
    add(menu.get(), "Reg Index View", cmd::kRegIndexView, false);
    add(menu.get(), "Save To", cmd::kSaveTo, false);
    add(menu.get(), "Extract Reg Info", cmd::kExtractRegInfo, false);
    return menu;
}

void CDisplayWnd::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu = buildContextMenu();
    const QSize size = menu->sizeHint();
    // Moves the menu left by half its width, so that it opens centred under the pointer: a 200
    // pixel wide menu starts 100 pixels to its left. exec blocks until the menu closes, so the
    // local menu outlives its use.
    menu->exec(event->globalPos() - QPoint(size.width() / 2, 0));
}

// Commands come from the menu and also from WM_COMMAND messages, which can carry the id of a
// disabled entry; owner and tool are therefore checked again here.
void CDisplayWnd::onCommand(int id)
{
    if (!engine_)
        return;
    const ViewerState s = engine_->state();
    const auto toggleTool = [this](ViewerTool tool, int bit) {
        ViewerToolWindow* window = owner_ ? owner_->tool(tool) : nullptr;
        if (!window)
            return;
        // The flag bit, not the window's visibility, decides between hiding and showing, so both
        // must change together. A tool that does not exist returned above with its bit unchanged.
        if (owner_->analysisWindowFlags() & bit) {
            owner_->setAnalysisWindowFlags(owner_->analysisWindowFlags() & ~bit);
            window->hide();
        } else {
            owner_->setAnalysisWindowFlags(owner_->analysisWindowFlags() | bit);
            window->show();
        }
    };
    switch (id) {
    case cmd::kZoom2x:
    case cmd::kZoom4x:
    case cmd::kZoom8x:
        // Relies on the three zoom ids being consecutive: 4x is 32789 - 32788 + 1 = 2.
        s.set(vs::kMagnifierFactor, id - cmd::kZoom2x + 1);
        break;
    case cmd::kZoomFixed:
        view_->geometry().toggleZoomFixed();
        break;
    case cmd::kShowControlDlg:
        if (owner_)
            owner_->PlaceControlDialog(1);
        break;
    case cmd::kImageControl:
    case cmd::kLostBit:
        if (owner_)
            owner_->onCommand(id);
        break;
    case cmd::kSeqYuyv:
        s.set(vs::kComponentOrder, 0);
        break;
    case cmd::kSeqYvyu:
        s.set(vs::kComponentOrder, 1);
        break;
    case cmd::kSeqVyuy:
        s.set(vs::kComponentOrder, 2);
        break;
    case cmd::kSeqUyvy:
        s.set(vs::kComponentOrder, 3);
        break;
    case cmd::kModeNone:
        s.set(vs::kPixelFormat, 103);
        break;
    case cmd::kModeYuv:
    case cmd::kModeRaw:
    case cmd::kMode565:
    case cmd::kMode555:
    case cmd::kMode444:
    case cmd::kMode422:
    case cmd::kModeJpeg: {
        // Indexed by the distance from kModeYuv, so the ids must stay consecutive and in this
        // order. The formats are numbered differently: RGB 422 is 32801 - 32796 = 5, which gives
        // format 3, the value its check mark tests for.
        static constexpr int formats[] = { 0, 1, 2, 4, 5, 3, 6 };
        s.set(vs::kPixelFormat, formats[id - cmd::kModeYuv]);
        break;
    }
    case cmd::kInterpolation:
        s.set(vs::kBayerConversionSelect, s.get(vs::kBayerConversionSelect) == 1 ? 0 : 1);
        break;
    case cmd::kVectorViewer:
        toggleTool(ViewerTool::VectorViewer, 1);
        break;
    case cmd::kHistoViewer:
        toggleTool(ViewerTool::HistogramViewer, 4);
        break;
    case cmd::kWaveViewer:
        toggleTool(ViewerTool::WaveViewer, 2);
        break;
    case cmd::kOptical:
        if (ViewerToolWindow* window = owner_ ? owner_->tool(ViewerTool::OpticalAnalysis) : nullptr) {
            // Unlike the toggled tools, this command only sets its bit and shows the window;
            // repeating it does not hide the window.
            owner_->setAnalysisWindowFlags(owner_->analysisWindowFlags() | 8);
            window->show();
        }
        break;
    case cmd::kTopFocus: {
        topFocus_ = !topFocus_;
        RememberWindowRect();
        QWidget* parent = topFocus_ || !owner_ ? nullptr : owner_->displayParent();
        const QSize size = this->size();
        // Without a parent the preview is a window of its own; otherwise it becomes a child of the
        // owner's display parent. Changing the parent hides a widget in Qt, hence the show()
        // below, and the size saved above is applied again afterwards.
        setParent(parent, parent ? Qt::Widget : Qt::Window);
        resize(size);
        platform::moveWithinScreen(*this, QPoint(10, 10));
        show();
        break;
    }
    default:
        break;
    }
}

platform::LParam CDisplayWnd::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam)
{
    // The command id is in the low 16 bits and the rest is dropped: 0x18014 gives 0x8014, which is
    // 32788, the 2x zoom.
    if (msg == WM_COMMAND)
        onCommand(static_cast<int>(wParam & 0xFFFF));
    else if (msg == platform::WM_CLOSE)
        close();
    return 0;
}

} // namespace lumera
