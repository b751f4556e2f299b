// The script page of the tab pane in its plain form.
#include "quillet/tool/plain_script_edit_page.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>

#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"

namespace quillet {

namespace {

// The colour is laid out as 0x00BBGGRR, so 0x0000FF is pure red.
QColor fromColorRef(std::uint32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

// Looks at the first "Line[" only. For "error at Line[12]" the rest is "12]", the bracket is found
// at 2 and the result is 12. A text that begins with "Line[" gives nothing, and neither do empty
// brackets or brackets without a number.
std::optional<int> MessageLine(const std::string& text)
{
    const std::size_t at = text.find("Line[");
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    const std::string rest = text.substr(at + 5);
    const std::size_t close = rest.find(']');
    if (close == std::string::npos || close == 0)
        return std::nullopt;
    int line = 0;
    if (std::sscanf(rest.substr(0, close).c_str(), "%d", &line) != 1)
        return std::nullopt;
    return line;
}

PlainScriptEditPage::PlainScriptEditPage() = default;

bool PlainScriptEditPage::build()
{
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName("12050");
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setFont(QFont("Courier New", 10));
    log_ = new QListWidget(this);
    log_->setObjectName("12006");
    log_->setFont(PaneFont());
    // The page sends the command to itself, so a double click on a message takes the same way
    // through onCommand as a go-to-line command from outside.
    connect(log_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (const auto line = MessageLine(item->text().toStdString()))
            SendPaneCommand(messageHandle(), CmdGoToLine, *line);
    });
    return true;
}

void PlainScriptEditPage::resizeEvent(QResizeEvent* event)
{
    ScriptPane::resizeEvent(event);
    if (editor_ == nullptr)
        return;
    // The editor gets 70 percent, rounded down, and the log takes the remainder, so no gap is
    // left: a height of 333 splits into 233 and 100.
    const int top = height() * 70 / 100;
    editor_->setGeometry(0, 0, width(), top);
    log_->setGeometry(0, top, width(), std::max(0, height() - top));
}

void PlainScriptEditPage::keyPressEvent(QKeyEvent* event)
{
    // Keys given to the page go to the editor.
    if (editor_ == nullptr)
        return ScriptPane::keyPressEvent(event);
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<ushort>(event->count()));
    QCoreApplication::sendEvent(editor_, &copy);
}

bool PlainScriptEditPage::IsEditorModified() const
{
    return editor_ != nullptr && editor_->document()->isModified();
}

int PlainScriptEditPage::OpenInEditor(const std::string& path)
{
    if (editor_ == nullptr)
        return 1;
    path_ = path;
    // Binary mode keeps the line ends as they are in the file, which the test for "\r" below
    // depends on.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t firstEnd = bytes.find('\n');
    // The first line end decides for the whole file: "a\r\nb" sets crlf_, "a\nb" clears it. A file
    // without a line end counts as CRLF.
    crlf_ = firstEnd == std::string::npos || (firstEnd > 0 && bytes[firstEnd - 1] == '\r');
    QString text = QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.replace("\r\n", "\n");
    editor_->setPlainText(text);
    editor_->document()->setModified(false);
    return 1;
}

// Puts back the line ends that OpenInEditor noted, so a file with mixed ends is saved with those
// of its first line. The path given here does not become path_; a caller that wants that sets it
// itself.
int PlainScriptEditPage::SaveEditor(const std::string& path)
{
    if (editor_ == nullptr)
        return 1;
    QString text = editor_->toPlainText();
    if (crlf_)
        text.replace("\n", "\r\n");
    const QByteArray bytes = text.toLocal8Bit();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    if (out.good())
        editor_->document()->setModified(false);
    return 1;
}

void PlainScriptEditPage::ClearCompileLog()
{
    if (log_ != nullptr)
        log_->clear();
}

void PlainScriptEditPage::AddLogLine(const std::string& text)
{
    if (log_ == nullptr)
        return;
    log_->addItem(QString::fromStdString(text));
    // Making the last row current keeps the newest line in view.
    log_->setCurrentRow(log_->count() - 1);
}

void PlainScriptEditPage::AddCompileMessage(const std::string& text, std::uint32_t colour)
{
    if (log_ == nullptr)
        return;
    // Passing the list to the constructor appends the item and makes the list its owner, so no
    // addItem call follows.
    auto* item = new QListWidgetItem(QString::fromStdString(text), log_);
    item->setForeground(fromColorRef(colour));
}

// Clearing first means that the log holds the lines of one compile or run at a time.
void PlainScriptEditPage::LogCompileStart(const std::string& file)
{
    ClearCompileLog();
    AddLogLine("ZTSCript Engine start compiling...........");
    AddLogLine("..now working on file[" + file + "]");
}

void PlainScriptEditPage::LogRunStart(const std::string& file)
{
    ClearCompileLog();
    AddLogLine("ZTSCript Engine start Register command processing..........");
    AddLogLine("..now working on file[" + file + "]");
}

// Errors alone decide the verdict: 0 errors and 3 warnings still log "[OK! Success]".
void PlainScriptEditPage::LogResult(int errors, int warnings)
{
    AddLogLine(errors == 0 ? "[OK! Success]" : "[Fail]   ");
    AddLogLine("Total : [" + std::to_string(errors) + "] Errors [" + std::to_string(warnings) + "] Warnings");
}

// Blocks count from 0, hence the added 1; a result of 0 means that there is no editor yet.
int PlainScriptEditPage::caretLine() const
{
    return editor_ != nullptr ? editor_->textCursor().blockNumber() + 1 : 0;
}

void PlainScriptEditPage::goToLine(int line)
{
    const QTextBlock block = editor_->document()->findBlockByNumber(std::max(0, line - 1));
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    editor_->setTextCursor(cursor);
    editor_->centerCursor();
}

void PlainScriptEditPage::onCommand(platform::WParam code, platform::LParam lParam)
{
    if (editor_ == nullptr)
        return;
    switch (code) {
    case CmdSaveCompile:
        // path_ holds "NULL" until a file is opened or saved under a name. The search from
        // position 0 matches only at the start of the path.
        if (path_.rfind("NULL", 0) == 0) {
            platform::messageBox("Please Open file");
            return;
        }
        // The text is written before the owner hears of the command, so an owner that reads the
        // file finds what the editor shows.
        SaveEditor(path_);
        SendPaneCommand(ownerWindow(), CmdSaveCompile);
        break;
    case CmdSaveAs: {
        platform::FileDialogRequest request;
        request.mode = platform::FileDialogMode::Save;
        request.parent = this;
        request.filter = "ALL Files(*.*) | *.*; |ztt Files(*.ztt) | *.ztt; |txt Files(*.txt) | *.txt;||";
        const QString chosen = platform::chooseFile(request);
        if (chosen.isEmpty())
            return;
        // The chosen file becomes the page's own, so later saves go there. The command carries no
        // path; GetPath gives it.
        path_ = chosen.toStdString();
        SaveEditor(path_);
        SendPaneCommand(ownerWindow(), CmdSaveAs);
        break;
    }
    case CmdSelectAll:
        editor_->selectAll();
        break;
    case CmdGoToLine:
        goToLine(static_cast<int>(lParam));
        break;
    default:
        break;
    }
}

}  // namespace quillet
