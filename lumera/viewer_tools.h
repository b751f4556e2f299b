// The tool windows and capture commands of the viewer that other parts of the library supply.
// The viewer's menus, buttons and commands stay disabled (or do nothing) until a tool registers its
// opener here, so a later tool joins without touching the viewer.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace lumera {

class AllFormatViewerDlg;

// The windows the viewer creates hidden at start and shows from its menus and commands.
enum class ViewerTool {
    VectorViewer,
    HistogramViewer,
    WaveViewer,
    ImageProcess,
    LostBitCheck,
    OpticalAnalysis,
    HandsetSimulator,
};
constexpr int kViewerToolCount = 7;

// One tool window as the viewer drives it.
class ViewerToolWindow {
public:
    virtual ~ViewerToolWindow() = default;
    virtual QWidget* widget() = 0;
    // `ShowViewer` / `ShowDialog`: shows it and gives it the focus.
    virtual void show() = 0;
    // `HideViewer` / `HideDialog`.
    virtual void hide() = 0;
    // The tool's own shown flag (the image processing dialog's, the handset simulator's).
    virtual bool shown() const = 0;
    // The handset simulator loads the register function file of the hand-over file.
    virtual void loadFunctionFile(const std::string& /*path*/, const std::string& /*dialogName*/) {}
    // The viewer closes the window (WM_CLOSE) in its close sequence.
    virtual void close() = 0;
};

using ViewerToolFactory = std::function<std::unique_ptr<ViewerToolWindow>(AllFormatViewerDlg& owner)>;
// Capture commands (still, thumb, stream start and end, advanced capture) on the viewer.
using ViewerCommand = std::function<void(AllFormatViewerDlg& viewer)>;

// Called once per tool at start-up (or by tests); a viewer created later uses it.
void registerViewerTool(ViewerTool tool, ViewerToolFactory factory);
const ViewerToolFactory* findViewerTool(ViewerTool tool);
// `id` is the control or menu command id that runs it (1081 still capture, 32812 thumb, 1292 stream
// start, 1082 stream end, 1079 advanced capture, 1291 and 1294 the folder buttons).
void registerViewerCommand(int id, ViewerCommand command);
const ViewerCommand* findViewerCommand(int id);
// Run on every viewer once its windows exist (the capture code keeps its per-viewer state this way).
void registerViewerAttachment(ViewerCommand attach);
void attachViewerTools(AllFormatViewerDlg& viewer);
// Drops every registration (tests).
void clearViewerRegistry();

} // namespace lumera
