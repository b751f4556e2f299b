// The host's main window: a menu per library with the exports it can call, and the notifications.
#pragma once

#include <string>

#include <QMainWindow>

#include "host/library_set.h"
#include "host/notification_list.h"
#include "host/notification_log.h"
#include "platform/qt/message_window.h"

class QAction;
class QMenu;

namespace host {

class RegisterDialog;

class HostWindow : public QMainWindow, public platform::MessageWindow {
public:
    explicit HostWindow(const LibrarySet& libraries);
    ~HostWindow() override;

    // Calls a known export the way the table says; false when it is unknown or absent.
    bool callExport(const std::string& name);

    NotificationList* statusList() const { return list_; }
    QAction* exportAction(const std::string& name) const;
    QMenu* libraryMenu(const std::string& library) const;
    RegisterDialog* registerDialog() const { return registerDialog_; }

    const LibrarySet& libraries() const { return libraries_; }
    // A line in the notification list (and on standard output).
    void addStatus(const std::string& line);
    void openRegisterDialog();

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    // The program stops with its main window (close box, window manager, Alt+F4): unsaved user work is
    // asked about first, in every window, shown or hidden, and a cancel keeps the program as it was;
    // then every other window closes its own way; one kept open by its user keeps the host open too.
    void closeEvent(QCloseEvent* event) override;

private:
    void showLogChange(const NotificationLog::Change& change);

    const LibrarySet& libraries_;
    NotificationLog log_;
    NotificationList* list_;
    RegisterDialog* registerDialog_ = nullptr;
};

}  // namespace host
