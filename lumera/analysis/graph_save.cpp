// Graph saves of the analysis viewers.
#include "lumera/analysis/graph_save.h"

#include <QImage>

#include "lumera/shared/nw_dib.h"
#include "platform/qt/file_dialog.h"

namespace lumera {

bool SaveGraphAs(QWidget* parent, const std::function<QImage()>& render)
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.parent = parent;
    const std::string path = platform::chooseFile(request).toStdString();
    return !path.empty() && SaveGraphBmp(render(), path);
}

bool SaveGraphBmp(const QImage& graph, const std::string& path)
{
    if (graph.isNull() || path.empty())
        return false;
    const DibBlock packed = CNWDIB::BitmapToDib(graph.convertToFormat(QImage::Format_RGB888), 0, nullptr);
    return !packed.empty() && CNWDIB::SaveBmpFile(path, packed) != 0;
}

} // namespace lumera
