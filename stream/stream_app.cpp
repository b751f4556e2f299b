// The stream player program: extracts the stream appended to itself and plays it.
#include <QApplication>

#include "platform/qt/modal_dialog.h"
#include "platform/qt/qt_platform.h"
#include "stream/stream_player_dlg.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::installQtPlatform();
    stream::StreamPlayerDlg dialog;
    if (!dialog.OnInitDialog())
        return 1;
    platform::runModal(dialog);
    return 0;
}
