// zthost: loads the system's libraries from its own folder and calls their exports from a menu.
#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QTimer>

#include "host/host_window.h"
#include "host/library_set.h"
#include "platform/core/instance.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("zthost");
    platform::installQtPlatform();
    // The tool windows keep the pixel layout of their dialog templates, drawn for an 8-point dialog
    // font of 11-pixel height; a larger desktop font would clip their texts.
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setStretch(QFont::SemiCondensed);
    QApplication::setFont(font);

    QCommandLineParser parser;
    parser.setApplicationDescription("Loads the tool set's libraries and calls their exports.");
    parser.addHelpOption();
    const QCommandLineOption open("open", "Calls the export <name> at start-up.", "name");
    parser.addOption(open);
    parser.process(app);

    // The libraries stay loaded until the process ends: windows they made may outlive any owner here.
    static const auto* libraries = new host::LibrarySet(platform::programDir());
    host::HostWindow window(*libraries);
    window.show();
    if (parser.isSet(open)) {
        const std::string name = parser.value(open).toStdString();
        QTimer::singleShot(0, &window, [&window, name] { window.callExport(name); });
    }
    return QApplication::exec();
}
