// Graph saves of the analysis viewers.
#include "lumera/analysis/graph_save.h"

#include <QImage>

#include "lumera/shared/nw_dib.h"
#include "platform/core/file_replace.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"

namespace lumera {

bool SaveGraphAs(QWidget* parent, const std::function<QImage()>& render)
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.parent = parent;
    const std::string path = platform::chooseFile(request).toStdString();
    if (path.empty())
        return false;
    // Stays 0 when there was no picture or it could not be packed, so the box below appears only
    // for a save that left an errno.
    int error = 0;
    if (SaveGraphBmp(render(), path, &error))
        return true;
    if (error != 0)
        platform::messageBox(platform::saveFailedText(path, error));
    return false;
}

bool SaveGraphBmp(const QImage& graph, const std::string& path, int* error)
{
    if (graph.isNull() || path.empty())
        return false;
    // The conversion fixes the packed rows at 24 bits a pixel, whatever format the caller rendered
    // in. An empty block ends the call here, before a file is touched.
    const DibBlock packed = CNWDIB::BitmapToDib(graph.convertToFormat(QImage::Format_RGB888), 0, nullptr);
    return !packed.empty() && CNWDIB::SaveBmpFile(path, packed, error) != 0;
}

} // namespace lumera
