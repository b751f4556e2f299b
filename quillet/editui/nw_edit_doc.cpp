// The document editor's document.
#include "quillet/editui/nw_edit_doc.h"

#include <filesystem>

#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"
#include "quillet/editor_text_file.h"
#include "quillet/editui/nw_edit_view.h"

namespace quillet {

void CNWEditDoc::OnNewDocument()
{
    view_->setText(QString());
    view_->setEolMode(QsciScintilla::EolWindows);
    lineEnd_ = LineEnd::CrLf;
    path_.clear();
    view_->setModified(false);
}

std::optional<std::string> CNWEditDoc::ReadWhole(const std::string& path) const
{
    EditorTextFile file = readEditorTextFile(path);
    if (!file.held()) {
        platform::messageBox(file.failureText("Cannot open the file " + path + "."), {}, platform::MB_ICONWARNING);
        return std::nullopt;
    }
    return std::move(file.bytes);
}

bool CNWEditDoc::OnOpenDocument(const std::string& path)
{
    const std::optional<std::string> bytes = ReadWhole(path);
    if (!bytes)
        return false;
    lineEnd_ = DetectLineEnd(*bytes);
    view_->setEolMode(lineEnd_ == LineEnd::Lf   ? QsciScintilla::EolUnix
                      : lineEnd_ == LineEnd::Cr ? QsciScintilla::EolMac
                                                : QsciScintilla::EolWindows);
    const std::string text = WithLineEnds(*bytes, lineEnd_);
    view_->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    view_->setCursorPosition(0, 0);
    view_->setModified(false);
    path_ = path;
    return true;
}

bool CNWEditDoc::OnSaveDocument(const std::string& path)
{
    const QByteArray text = view_->text().toLatin1();
    const std::string bytes = WithLineEnds(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                           lineEnd_);
    // Whole or not at all: a save that fails (a full disk) leaves the file as it was.
    if (const int error = platform::replaceFile(path, bytes); error != 0) {
        platform::messageBox(platform::saveFailedText(path, error), {}, platform::MB_ICONWARNING);
        return false;
    }
    view_->setModified(false);
    return true;
}

bool CNWEditDoc::SaveAs(const std::string& path)
{
    if (!OnSaveDocument(path))
        return false;
    path_ = path;
    return true;
}

std::string CNWEditDoc::title() const
{
    return path_.empty() ? std::string("Untitled") : std::filesystem::path(path_).filename().string();
}

bool CNWEditDoc::DoFileSave()
{
    if (!path_.empty())
        return OnSaveDocument(path_);
    std::string proposed = title();
    proposed = proposed.substr(0, proposed.find_first_of(" #%;/\\"));
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.parent = view_;
    request.caption = QStringLiteral("Save As");
    request.fileName = QString::fromStdString(proposed);
    request.filter = QStringLiteral("All Files (*.*)|*.*||");
    const QString chosen = platform::chooseFile(request);
    if (chosen.isEmpty())
        return false;
    // A failed save creates nothing and keeps a file that was there: nothing to remove.
    if (!SaveAs(chosen.toStdString()))
        return false;
    if (namedHandler_)
        namedHandler_(path_);
    return true;
}

bool CNWEditDoc::SaveModified()
{
    if (!IsModified())
        return true;
    switch (platform::messageBox("Save changes to " + title() + "?", {},
                                 platform::MB_YESNOCANCEL | platform::MB_ICONWARNING)) {
    case platform::IDCANCEL: return false;
    case platform::IDNO: return true;
    default: return DoFileSave();
    }
}

bool CNWEditDoc::IsModified() const
{
    return view_->isModified();
}

}  // namespace quillet
