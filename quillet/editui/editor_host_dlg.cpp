// The embedded document editor.
#include "quillet/editui/editor_host_dlg.h"

#include <filesystem>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QToolBar>
#include <QVBoxLayout>
#include <Qsci/qsciprinter.h>

#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"
#include "quillet/editui/nw_edit_doc.h"
#include "quillet/editui/nw_edit_view.h"
#include "quillet/edit/color_edit_model.h"

namespace quillet {

// Embeds a text editor as nested widgets: the dialog holds a host window, the host holds a frame,
// and the frame holds the toolbar, the view and the one document. Outside calls enter at the
// dialog and go down to the document for files or to the view for commands; before Create there is
// no host and they fall back to fixed answers. New and Open on the toolbar pass through open(),
// which an installed handler can take over. Keys travel down to the view and may climb back, which
// the host has to guard against.
CMainFrame::CMainFrame(QWidget* parent)
    : QWidget(parent), view_(new CNWEditView(this)), doc_(std::make_unique<CNWEditDoc>(view_))
{
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("128"));
    const auto add = [&](const char* text, auto slot) {
        QAction* action = toolbar->addAction(QString::fromLatin1(text));
        connect(action, &QAction::triggered, this, slot);
    };
    add("New", [this] { OnFileNew(); });
    add("Open", [this] { OnFileOpen(); });
    add("Save", [this] { OnFileSave(); });
    toolbar->addSeparator();
    add("Undo", [this] { view_->Command(ID_EDIT_UNDO); });
    add("Redo", [this] { view_->Command(ID_EDIT_REDO); });
    toolbar->addSeparator();
    add("Find", [this] { view_->Command(ID_EDIT_FIND); });
    add("Find Previous", [this] { view_->Command(ID_EDIT_FIND_PREVIOUS); });
    add("Find Next", [this] { view_->Command(ID_EDIT_REPEAT); });
    add("Replace", [this] { view_->Command(ID_EDIT_REPLACE); });
    toolbar->addSeparator();
    add("Cut", [this] { view_->Command(ID_EDIT_CUT); });
    add("Copy", [this] { view_->Command(ID_EDIT_COPY); });
    add("Paste", [this] { view_->Command(ID_EDIT_PASTE); });
    toolbar->addSeparator();
    add("Print", [this] { OnFilePrint(); });
    toolbar->addSeparator();
    add("About", [this] { OnAppAbout(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(view_, 1);
    doc_->OnNewDocument();
}

// Defined here because the header only forward declares CNWEditDoc, and deleting it through the
// unique_ptr needs the full type. The document goes first, as a member; the view, a child widget,
// is deleted later by the QWidget base.
CMainFrame::~CMainFrame() = default;

bool CMainFrame::CanOpen(const std::string& path) const
{
    // Only the presence of a result counts here; what was read is dropped.
    return path.empty() || doc_->ReadWhole(path).has_value();
}

// The order is check, save question, open. With settled set, both the check and the question are
// skipped, so the caller must have dealt with unsaved edits before.
bool CMainFrame::OpenDocument(const std::string& path, bool settled)
{
    // A file the document cannot take is said before the question: an open that cannot be made asks
    // nothing.
    if (!settled && (!CanOpen(path) || !doc_->SaveModified()))
        return false;
    if (path.empty()) {
        doc_->OnNewDocument();
        return true;
    }
    // Remembered before the attempt and put back on failure, so that a failed open cannot leave
    // edited text marked as unchanged.
    const bool wasModified = doc_->IsModified();
    if (!doc_->OnOpenDocument(path)) {
        view_->setModified(wasModified);
        return false;
    }
    return true;
}

// With a handler installed the frame opens nothing itself: the handler gets the path, empty for
// New, and decides what happens.
void CMainFrame::open(const std::string& path)
{
    if (openHandler_)
        openHandler_(path);
    else
        OpenDocument(path);
}

void CMainFrame::OnFileNew()
{
    open({});
}

void CMainFrame::OnFileOpen()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Open;
    request.parent = this;
    request.caption = QStringLiteral("Open");
    request.filter = QStringLiteral("All Files (*.*)|*.*||");
    const QString chosen = platform::chooseFile(request);
    // A cancelled dialog must not reach open(), where an empty path means New and would empty the
    // document.
    if (!chosen.isEmpty())
        open(chosen.toStdString());
}

void CMainFrame::OnFileSave()
{
    doc_->DoFileSave();
}

void CMainFrame::SetNamedHandler(std::function<void(const std::string&)> handler)
{
    doc_->SetNamedHandler(std::move(handler));
}

void CMainFrame::OnFilePrint()
{
    QsciPrinter printer;
    printer.setDocName(QString::fromStdString(doc_->title()));
    // With no printer installed, a save dialog replaces the print dialog and the pages go to a
    // PDF. The suggested name keeps the stem of the title: "test.txt" becomes "test.pdf".
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        platform::FileDialogRequest request;
        request.mode = platform::FileDialogMode::Save;
        request.parent = this;
        request.caption = QStringLiteral("Print to File");
        request.fileName = QString::fromStdString(std::filesystem::path(doc_->title()).stem().string() + ".pdf");
        request.filter = QStringLiteral("PDF Files (*.pdf)|*.pdf||");
        request.defaultExtension = QStringLiteral("pdf");
        const QString chosen = platform::chooseFile(request);
        if (chosen.isEmpty())
            return;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(chosen);
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // The painter is begun here: the kit prints nothing into a job that never started and says
    // nothing of it.
    QPainter painter;
    if (!painter.begin(&printer) || !printer.printRange(view_, painter))
        platform::messageBox("Failed to start print job.", {}, platform::MB_ICONWARNING);
}

void CMainFrame::OnAppAbout()
{
    platform::messageBox("ZTScript [Ver 1.1.2]", "About");
}

CEditorHostWnd::CEditorHostWnd(QWidget* parent) : QWidget(parent), frame_(new CMainFrame(this))
{
    setObjectName(QString::number(kPlaceholder));
    frame_->show();
}

bool CEditorHostWnd::SaveFile(const std::string& path)
{
    return frame_->document()->SaveAs(path);
}

void CEditorHostWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    frame_->setGeometry(rect());
    frame_->show();
}

void CEditorHostWnd::keyPressEvent(QKeyEvent* event)
{
    // Accepted whether or not the view uses the key, so Qt does not propagate it further up to the
    // dialog.
    event->accept();
    // A key the view leaves comes back up through its parents: it is not passed on again.
    if (forwarding_)
        return;
    // sendEvent returns only once the key has been handled, so the flag covers the whole trip down
    // to the view and back up.
    forwarding_ = true;
    QKeyEvent copy(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
    QApplication::sendEvent(frame_->view(), &copy);
    forwarding_ = false;
}

CEditorHostDlg::CEditorHostDlg() = default;

bool CEditorHostDlg::Create(QWidget* parent)
{
    setParent(parent);
    setObjectName(QString::number(kTemplate));
    host_ = new CEditorHostWnd(this);
    host_->setGeometry(rect());
    // Needed because setParent leaves a widget hidden, even one that was visible before.
    show();
    return true;
}

CNWEditView* CEditorHostDlg::view() const
{
    return host_ ? host_->frame()->view() : nullptr;
}

int CEditorHostDlg::OpenFile(const std::string& path, bool settled)
{
    return host_ && host_->OpenFile(path, settled) ? 1 : 0;
}

int CEditorHostDlg::SaveFile(const std::string& path)
{
    return host_ && host_->SaveFile(path) ? 1 : 0;
}

const std::string& CEditorHostDlg::path() const
{
    // Gives the returned reference something that outlives the call when there is no host.
    static const std::string none;
    return host_ ? host_->frame()->document()->path() : none;
}

bool CEditorHostDlg::IsModified() const
{
    return host_ && host_->frame()->document()->IsModified();
}

bool CEditorHostDlg::SaveModified()
{
    // Without a host there is no edit to lose, so the answer is to go on.
    return !host_ || host_->frame()->document()->SaveModified();
}

void CEditorHostDlg::SendCommand(int command, int value)
{
    CNWEditView* v = view();
    if (!v)
        return;
    // Only this command uses value. The other commands ignore it, and after them the focus moves
    // to the view so that typing continues there.
    if (command == static_cast<int>(kGoToLine)) {
        v->GoToLine(value);
        return;
    }
    v->Command(command);
    v->setFocus();
}

void CEditorHostDlg::ForwardKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Keys that type act through the character that follows a typed key, which a forwarded key
    // does not bring.
    if (!host_ || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backspace)
        return;
    // Sent to the host, not straight to the view, so it takes the same guarded path through
    // keyPressEvent as a key pressed there.
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(host_, &event);
}

void CEditorHostDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before Create has made the host.
    if (host_)
        host_->setGeometry(rect());
}

}  // namespace quillet
