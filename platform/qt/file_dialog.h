// Choosing files and folders through one hook: the real dialog in the UI, a recorder in tests.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "platform/core/export.h"

class QWidget;

namespace platform {

enum class FileDialogMode { Open, OpenMany, Save, Folder };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    QWidget* parent = nullptr;
    QString caption;
    QString directory;  // starting folder; empty: the current folder
    QString fileName;   // proposed name
    // "Text (*.txt)|*.txt|All (*.*)|*.*||" as the system's dialogs give it, or Qt's "Text (*.txt);;All (*)".
    QString filter;
    QString defaultExtension;  // without the dot; added to a saved name that has none
};

using FileDialogHook = std::function<QStringList(const FileDialogRequest&)>;

// The chosen paths; empty when the user cancelled. Saved names get the default extension.
PLATFORM_API QStringList chooseFiles(const FileDialogRequest& request);
// The first chosen path, or an empty string.
PLATFORM_API QString chooseFile(const FileDialogRequest& request);
// Installs a hook (an empty one restores the real dialog); returns the previous one.
PLATFORM_API FileDialogHook setFileDialogHook(FileDialogHook hook);

// "Text (*.txt)|*.txt|All (*.*)|*.*||" -> "Text (*.txt);;All (*)"; a Qt filter passes unchanged.
// "*.*" becomes "*" so files without a dot are listed too.
PLATFORM_API QString qtFileFilter(const QString& filter);

}  // namespace platform
