// zthost: loads the system's libraries from its own folder and calls their exports from a menu.
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <QWindow>

#include "host/deferred_sound_player.h"
#include "host/host_font.h"
#include "host/host_window.h"
#include "host/last_window.h"
#include "host/library_set.h"
#include "platform/core/instance.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/qt_platform.h"

namespace {

// Scripts open exports that ask for files without a person at the dialog.
void answerFileDialogs(const QStringList& answers)
{
    auto queue = std::make_shared<std::deque<QString>>(answers.begin(), answers.end());
    platform::setFileDialogHook([queue](const platform::FileDialogRequest& request) -> QStringList {
        if (!queue->empty()) {
            const QString path = queue->front();
            queue->pop_front();
            return {path};
        }
        // Answers used up: the real dialogs from now on (this hook is not touched after it is replaced).
        platform::setFileDialogHook({});
        return platform::chooseFiles(request);
    });
}

// Runs an action the first time the window it watches is shown on the screen, then goes.
class ExposeWatch : public QObject {
public:
    ExposeWatch(QWindow& window, std::function<void()> action) : QObject(&window), action_(std::move(action))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && action_ && static_cast<QWindow*>(watched)->isExposed()) {
            std::exchange(action_, nullptr)();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("zthost");
    platform::installQtPlatform();
    host::installDeferredSoundPlayer(platform::programDir() / "libztplatform_sound.so");
    host::applyHostFont();

    QCommandLineParser parser;
    parser.setApplicationDescription("Loads the tool set's libraries and calls their exports.");
    parser.addHelpOption();
    const QCommandLineOption open("open", "Calls the export <name> at start-up.", "name");
    parser.addOption(open);
    const QCommandLineOption answer("answer",
        "Answers the next file or folder dialog with <path> instead of showing it (repeatable, in order).", "path");
    parser.addOption(answer);
    parser.process(app);
    if (const QStringList answers = parser.values(answer); !answers.isEmpty())
        answerFileDialogs(answers);

    // The libraries stay loaded until the process ends: windows they made may outlive any owner here.
    static const auto* libraries = new host::LibrarySet(platform::programDir());
    host::HostWindow window(*libraries);
    window.show();
    const host::LastWindowWatch lastWindow;
    if (parser.isSet(open)) {
        // Called once the host window shows, framed by the window manager where one runs: windows
        // placed beside it then go by its whole frame, as when a user opens them from its menu.
        const std::string name = parser.value(open).toStdString();
        window.winId();
        new ExposeWatch(*window.windowHandle(), [&window, name] {
            QTimer::singleShot(0, &window, [&window, name] { window.callExport(name); });
        });
    }
    return QApplication::exec();
}
