// Choosing files and folders through one hook.
#include "platform/qt/file_dialog.h"

#include <mutex>
#include <utility>

#include <QFileDialog>
#include <QFileInfo>

#include "platform/core/ui_hooks.h"

namespace platform {

namespace {

// Answers file and folder requests through an installed hook or else through Qt's dialogs, which
// give an empty list when the user cancels. chooseFiles picks the route; on the Qt route
// qtFileFilter first rewrites the filter. Save results from either route then get the default
// extension, and chooseFile reduces the list to its first entry.
std::mutex hookMutex;
FileDialogHook installedHook;

QString withDefaultExtension(const QString& path, const QString& extension)
{
    // A path that already has a suffix is kept, so applying this twice adds nothing more: with
    // "txt", "report" becomes "report.txt" and then stays so.
    if (path.isEmpty() || extension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + '.' + extension;
}

QStringList realDialog(const FileDialogRequest& request)
{
    QString start = request.directory;
    if (!request.fileName.isEmpty())
        start = start.isEmpty() ? request.fileName : start + '/' + request.fileName;
    const QString filter = qtFileFilter(request.filter);
    switch (request.mode) {
    case FileDialogMode::Open: {
        const QString path = QFileDialog::getOpenFileName(request.parent, request.caption, start, filter);
        return path.isEmpty() ? QStringList{} : QStringList{path};
    }
    case FileDialogMode::OpenMany:
        return QFileDialog::getOpenFileNames(request.parent, request.caption, start, filter);
    case FileDialogMode::Save: {
        // The question before replacing a file is a box like every other, which shows a long name whole;
        // a No goes back to the dialog. It asks about the name the save will write, its extension added.
        for (;;) {
            const QString path = QFileDialog::getSaveFileName(request.parent, request.caption, start, filter, nullptr,
                                                              QFileDialog::DontConfirmOverwrite);
            if (path.isEmpty())
                return {};
            // The extended name serves only the check; the path is returned as chosen, and
            // chooseFiles adds the extension.
            const QFileInfo named(withDefaultExtension(path, request.defaultExtension));
            if (!named.exists()
                || messageBox(named.fileName().toStdString() + " already exists.\nDo you want to replace it?",
                              request.caption.isEmpty() ? "Save As" : request.caption.toStdString(),
                              MB_YESNO | MB_ICONWARNING) == IDYES)
                return {path};
            // After a No the dialog opens again at the refused path, so the user can edit that
            // name.
            start = path;
        }
    }
    case FileDialogMode::Folder: {
        const QString path = QFileDialog::getExistingDirectory(request.parent, request.caption, request.directory);
        return path.isEmpty() ? QStringList{} : QStringList{path};
    }
    }
    return {};
}

}  // namespace

QString qtFileFilter(const QString& filter)
{
    if (!filter.contains('|'))
        return filter;
    // Pairs of description and pattern list; the pattern list replaces what the description shows.
    const QStringList parts = filter.split('|');
    QStringList entries;
    // A last part without a partner is ignored, and an empty description ends the list:
    // "Text|*.txt||" gives one entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        patterns.replace("*.*", "*");
        QString description = parts[i];
        if (const qsizetype open = description.indexOf('('); open >= 0)
            description = description.left(open).trimmed();
        // "Images (*.png)|*.png;*.jpg|All|*.*" ends up as "Images (*.png *.jpg);;All (*)". The
        // two-argument arg fills both places in one pass, so a "%2" inside a description is not
        // replaced.
        entries << QStringLiteral("%1 (%2)").arg(description, patterns.simplified());
    }
    return entries.join(";;");
}

QStringList chooseFiles(const FileDialogRequest& request)
{
    // Run from a copy after unlocking: a dialog may stay open for long, and a hook that installs
    // another would deadlock on the mutex.
    FileDialogHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = installedHook;
    }
    QStringList paths = hook ? hook(request) : realDialog(request);
    if (request.mode == FileDialogMode::Save)
        for (QString& path : paths)
            path = withDefaultExtension(path, request.defaultExtension);
    return paths;
}

QString chooseFile(const FileDialogRequest& request)
{
    const QStringList paths = chooseFiles(request);
    return paths.isEmpty() ? QString() : paths.front();
}

FileDialogHook setFileDialogHook(FileDialogHook hook)
{
    std::lock_guard lock(hookMutex);
    return std::exchange(installedHook, std::move(hook));
}

}  // namespace platform
