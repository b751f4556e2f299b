// The host's main window.
#include "host/host_window.h"

#include <cstdio>

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

#include "host/export_table.h"
#include "host/last_window.h"
#include "host/register_dialog.h"

namespace host {

namespace {

QString menuTitle(const std::string& library)
{
    // "libplinth.so" -> "plinth"
    std::string title = library;
    if (title.rfind("lib", 0) == 0)
        title.erase(0, 3);
    if (const auto dot = title.find('.'); dot != std::string::npos)
        title.erase(dot);
    return QString::fromStdString(title);
}

}  // namespace

HostWindow::HostWindow(const LibrarySet& libraries) : MessageWindow(this), libraries_(libraries)
{
    setWindowTitle("zthost");
    list_ = new NotificationList(log_, this);
    list_->setObjectName("notifications");
    setCentralWidget(list_);
    resize(720, 480);

    for (const std::string& library : knownLibraries()) {
        QMenu* menu = menuBar()->addMenu(menuTitle(library));
        menu->setObjectName(QString::fromStdString(library));
        bool any = false;
        for (const KnownExport& entry : knownExports()) {
            if (entry.library != library)
                continue;
            QAction* action = menu->addAction(QString::fromStdString(entry.name));
            action->setObjectName(QString::fromStdString(entry.name));
            action->setEnabled(libraries_.resolve(library, entry.name) != nullptr);
            const std::string name = entry.name;
            connect(action, &QAction::triggered, this, [this, name] { callExport(name); });
            any = true;
        }
        // A library that did not load keeps its menu open to the user: a greyed title cannot be opened,
        // and the reason would stay hidden.
        if (!libraries_.loaded(library)) {
            QAction* why = menu->addAction(QString::fromStdString(libraries_.problem(library)));
            why->setEnabled(false);
        } else if (!any) {
            menu->addAction("(no known exports)")->setEnabled(false);
        }
    }
    addStatus("libraries from " + libraries_.folder().string());
    for (const std::string& library : knownLibraries()) {
        if (!libraries_.loaded(library))
            addStatus(library + " not loaded: " + libraries_.problem(library));
    }
}

HostWindow::~HostWindow()
{
    // The list reads the log's lines, and the log goes before the window's children do.
    delete list_;
}

QAction* HostWindow::exportAction(const std::string& name) const
{
    return findChild<QAction*>(QString::fromStdString(name));
}

QMenu* HostWindow::libraryMenu(const std::string& library) const
{
    return findChild<QMenu*>(QString::fromStdString(library));
}

bool HostWindow::callExport(const std::string& name)
{
    const KnownExport* entry = findExport(name);
    if (!entry) {
        addStatus(name + ": not an export the host knows");
        return false;
    }
    void* address = libraries_.resolve(entry->library, entry->name);
    if (!address) {
        addStatus(name + ": not available in " + entry->library);
        return false;
    }
    return entry->invoke(*this, address);
}

void HostWindow::openRegisterDialog()
{
    if (!registerDialog_) {
        registerDialog_ = new RegisterDialog(
            this, reinterpret_cast<ReadRegisterFn>(libraries_.resolve("libplinth.so", "ReadRBUSMP")),
            reinterpret_cast<WriteRegisterFn>(libraries_.resolve("libplinth.so", "WriteRBUSMP")),
            [this](const std::string& line) { addStatus(line); });
    }
    registerDialog_->show();
    registerDialog_->raise();
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // Asked before anything closes, so that a cancel leaves every window as it was.
    if (!mayEnd() || !closeOtherWindows(*this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

platform::LParam HostWindow::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (log_.isNotification(msg))
        showLogChange(log_.addNotification(msg, wParam, lParam));
    return 0;
}

void HostWindow::addStatus(const std::string& line)
{
    showLogChange(log_.add(line));
}

void HostWindow::showLogChange(const NotificationLog::Change& change)
{
    list_->showChange(change);
    if (change.folded)
        return;
    // New lines also go to standard output, so a terminal or a script can follow the host.
    std::printf("%s\n", log_.lines()[change.index].c_str());
    std::fflush(stdout);
}

}  // namespace host
