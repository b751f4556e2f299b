// The exports of liblumera.so. They run on the host's UI thread; every export that needs the viewer
// does nothing (or returns 0) until ZTAllFormatView has succeeded.
#include "lumera/lumera_exports.h"

#include <QApplication>
#include <QThread>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/display_wnd.h"
#include "lumera/engine_globals.h"
#include "lumera/nd_view.h"
#include "platform/qt/message_window.h"

namespace lumera {

EngineGlobals::~EngineGlobals()
{
    // At exit the viewer's close sequence still needs the folders below, so it runs first; once
    // the application object is gone there is no window system to close it in.
    if (QApplication::instance())
        viewer.reset();
    else
        static_cast<void>(viewer.release());
}

EngineGlobals& engineGlobals()
{
    static EngineGlobals globals;
    return globals;
}

namespace {

AllFormatViewerDlg* viewer()
{
    return engineGlobals().viewer.get();
}

CaptureEngine* viewerEngine()
{
    AllFormatViewerDlg* v = viewer();
    return v ? v->engine() : nullptr;
}

bool onUiThread()
{
    return QApplication::instance() && QApplication::instance()->thread() == QThread::currentThread();
}

// The tool windows behind OpenAnalyTool's numbers, with the command that opens each.
struct AnalysisTool {
    ViewerTool tool;
    int command;
};
constexpr AnalysisTool kAnalysisTools[] = {
    { ViewerTool::WaveViewer, cmd::kWaveViewer },
    { ViewerTool::VectorViewer, cmd::kVectorViewer },
    { ViewerTool::HistogramViewer, cmd::kHistoViewer },
    { ViewerTool::OpticalAnalysis, cmd::kOptical },
    { ViewerTool::LostBitCheck, cmd::kLostBit },
};

platform::WindowHandle handleOf(QWidget* widget)
{
    if (auto* window = dynamic_cast<platform::MessageWindow*>(widget))
        return window->messageHandle();
    return 0;
}

} // namespace

} // namespace lumera

using namespace lumera;

platform::WindowHandle ZTAllFormatView(platform::WindowHandle host, int mode, std::string toolFolder,
    std::string registerFolder, std::string dumpFolder, std::string, std::string fifth)
{
    if (!onUiThread())
        return 0;
    EngineGlobals& g = engineGlobals();
    if (AllFormatViewerDlg* existing = viewer()) {
        if (!existing->closed())
            return existing->messageHandle();
        // Closed by the user (close box, Esc) or by a command: what is left of it is no viewer, and
        // the host asks for one.
        g.viewer.release()->deleteLater();
    }
    g.hostCaptureBuffer = nullptr;
    g.rawCallback = nullptr;
    g.processedCallback = nullptr;
    if (toolFolder != "NULL")
        g.toolFolder = std::move(toolFolder);
    if (registerFolder != "NULL")
        g.registerFolder = std::move(registerFolder);
    if (dumpFolder != "NULL")
        g.dumpFolder = std::move(dumpFolder);
    g.fifthString = std::move(fifth);
    auto dialog = std::make_unique<AllFormatViewerDlg>(host);
    g.hostWindow = host;
    g.previewShown = false;
    const bool created = dialog->Create(mode);
    g.driverStarted = dialog->driverRunning();
    // A viewer that did not start is forgotten: the next call starts afresh.
    if (!created || !dialog->driverRunning())
        return 0;
    g.viewer = std::move(dialog);
    return g.viewer->messageHandle();
}

int CloseAllFormat()
{
    EngineGlobals& g = engineGlobals();
    if (!g.viewer)
        return 0;
    // The viewer may be closing itself right now (its own handler called the host): it is deleted
    // once control is back in the event loop.
    AllFormatViewerDlg* dialog = g.viewer.release();
    dialog->closeViewer();
    dialog->deleteLater();
    return 1;
}

void AllFormatImgCapure()
{
    if (AllFormatViewerDlg* v = viewer())
        v->onCommand(1081);
}

void GetCapturedName(std::string* name)
{
    if (!name)
        return;
    EngineGlobals& g = engineGlobals();
    std::lock_guard lock(g.nameMutex);
    *name = g.capturedName;
}

void SetMainAppWnd(platform::WindowHandle host)
{
    engineGlobals().hostWindow = host;
    if (CaptureEngine* engine = viewerEngine())
        engine->setHostWindow(host);
}

platform::WindowHandle GetMainAppWnd()
{
    return engineGlobals().hostWindow;
}

void SetZTPreviewParent(platform::WindowHandle parent)
{
    AllFormatViewerDlg* v = viewer();
    if (!v || !v->previewFrame())
        return;
    CDisplayWnd* frame = v->previewFrame();
    QWidget* widget = parent ? platform::widgetFromHandle(parent) : nullptr;
    const QRect place = frame->geometry();
    frame->setParent(widget, widget ? Qt::Widget : Qt::Window);
    frame->setGeometry(place);
}

void MoveZTPreview(ZTRect rect)
{
    AllFormatViewerDlg* v = viewer();
    if (!v || !v->previewFrame())
        return;
    CDisplayWnd* frame = v->previewFrame();
    frame->placeFrame(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
    frame->update();
    if (engineGlobals().previewShown) {
        frame->show();
        frame->view()->show();
    }
}

void SetPreviewPos(int x, int y)
{
    if (AllFormatViewerDlg* v = viewer())
        if (v->previewFrame())
            v->previewFrame()->view()->SetPreviewPos(x, y);
}

platform::WindowHandle GetpZView()
{
    AllFormatViewerDlg* v = viewer();
    return v && v->previewFrame() ? v->previewFrame()->messageHandle() : 0;
}

platform::WindowHandle GetpZViewCtrl()
{
    AllFormatViewerDlg* v = viewer();
    return v ? v->messageHandle() : 0;
}

platform::WindowHandle OpenAnalyTool(int tool)
{
    AllFormatViewerDlg* v = viewer();
    if (!v || tool < 0 || tool >= static_cast<int>(std::size(kAnalysisTools)))
        return 0;
    const AnalysisTool& entry = kAnalysisTools[tool];
    v->onCommand(entry.command);
    ViewerToolWindow* window = v->tool(entry.tool);
    return window ? handleOf(window->widget()) : 0;
}

std::uint8_t* GetZTCBuf()
{
    return engineGlobals().hostCaptureBuffer.load();
}

int SetZTCBuf(std::uint8_t* buffer)
{
    engineGlobals().hostCaptureBuffer = buffer;
    return 1;
}

std::uint8_t* GetZTDBuf()
{
    CaptureEngine* engine = viewerEngine();
    return engine ? engine->buffers().display() : nullptr;
}

std::uint8_t* GetZTSBuf()
{
    CaptureEngine* engine = viewerEngine();
    return engine ? engine->buffers().raw() : nullptr;
}

std::uint8_t* GetZTMBuf()
{
    CaptureEngine* engine = viewerEngine();
    return engine ? engine->buffers().processed() : nullptr;
}

std::uint8_t* GetZTHBuf()
{
    CaptureEngine* engine = viewerEngine();
    std::uint8_t* histogram = engine ? engine->buffers().histogram() : nullptr;
    if (!histogram)
        return nullptr;
    return histogram + (engine->state().get(vs::kHistogramSource) == 2 ? 32768 : 8192);
}

int SetCBFuncRaw(RawFrameCallback callback)
{
    engineGlobals().rawCallback = callback;
    if (CaptureEngine* engine = viewerEngine())
        engine->setRawFrameCallback(callback);
    return 1;
}

int SetCBFuncProcessed(ProcessedFrameCallback callback)
{
    engineGlobals().processedCallback = callback;
    if (CaptureEngine* engine = viewerEngine())
        engine->setProcessedFrameCallback(callback);
    return 1;
}

int SetCBFuncFinal(ProcessedFrameCallback callback)
{
    return SetCBFuncProcessed(callback);
}
