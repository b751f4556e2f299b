// The "Run Option" page of the script tool.
#include "quillet/tool/script_wizard_dlg.h"

#include <algorithm>
#include <fstream>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

#include "lumera/shared/num_edit.h"
#include "platform/core/file_replace.h"
#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"
#include "quillet/editui/color_edit_wnd.h"
#include "quillet/editui/editor_host_dlg.h"
#include "quillet/editui/nw_edit_view.h"
#include "quillet/editui/page_column.h"
#include "tessel/ui/shaded_button.h"

namespace quillet {

namespace {

constexpr const char* OutputFilter = "ALL Files(*.*) | *.*; |ztt Files(*.ztt) | *.ztt; |txt Files(*.txt) | *.txt;||";
// The frame section starts at x 36 and its controls are 156 wide, which fills the column's 192.
// The strip to its left, between the top and bottom given here, belongs to the footer button.
constexpr int SectionX = 36;
constexpr int SectionTop = 96;
constexpr int SectionBottom = 208;
constexpr int ColorEditId = 12050;

// Words of the three replacement rows: switch, replaced id, new id.
constexpr int ReplaceWords[3][3] = {{RunOptionRecord::Replace1On, RunOptionRecord::Replace1From, RunOptionRecord::Replace1To},
                                    {RunOptionRecord::Replace2On, RunOptionRecord::Replace2From, RunOptionRecord::Replace2To},
                                    {RunOptionRecord::Replace3On, RunOptionRecord::Replace3From, RunOptionRecord::Replace3To}};

// A file the page can show: a readable regular file (a folder's name is no output file).
bool isFile(const std::filesystem::path& path)
{
    // The error_code overload reports a bad path as false instead of throwing; opening the stream
    // then tests that the file can be read.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && std::ifstream(path).good();
}

}  // namespace

// In an editable combo the typed text can differ from the current entry, so the index alone is not
// trusted. The current entry is tried first, which keeps the user's choice if two entries share a
// text; otherwise the text must match an entry exactly, case included.
int ComboSelection(const QComboBox& combo)
{
    const QString text = combo.currentText();
    if (combo.currentIndex() >= 0 && combo.itemText(combo.currentIndex()) == text)
        return combo.currentIndex();
    return combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

CScriptWizardDlg::CScriptWizardDlg() = default;

bool CScriptWizardDlg::Create(QWidget* parent, std::filesystem::path workingFolder)
{
    workingFolder_ = std::move(workingFolder);
    // When the pane cannot be made, build does not run and the control pointers stay null. The
    // option methods test fileName_ for this and then do nothing.
    if (!CreatePane(parent))
        return false;
    setObjectName("12007");
    build();
    return true;
}

tessel::CShadedButton* CScriptWizardDlg::button(int id, const char* caption, const QRect& rect, bool checkBox)
{
    auto* b = new tessel::CShadedButton(column_->content());
    // The decimal id as object name is the only link back to the button: checked, setChecked and
    // applyFooterRule find it by this name.
    b->setObjectName(QString::number(id));
    b->setText(caption);
    b->setGeometry(rect);
    if (checkBox)
        b->PreSubclassWindow(0x3);
    b->SetShading(4, 8, 10, 0, 0x46280A);
    connect(b, &QPushButton::clicked, this, [this, id] { onButton(id); });
    return b;
}

void CScriptWizardDlg::build()
{
    // The column's controls reach down to the replacement rows; the filler below them is no control.
    column_ = new PageColumn(ColumnWidth, 280, this);
    QWidget* column = column_->content();
    button(FileButtonId, "Output file Name", QRect(0, 0, 144, 24), false);
    button(ClearId, "Clear", QRect(144, 0, 48, 24), false);
    fileName_ = new QLineEdit(column);
    fileName_->setObjectName(QString::number(FileNameId));
    fileName_->setGeometry(0, 24, ColumnWidth, 24);
    button(NotePadId, "NotePad", QRect(0, 48, 64, 24), false);
    button(SaveId, "Save", QRect(64, 48, 64, 24), false);
    button(SaveAsId, "Save as", QRect(128, 48, 64, 24), false);
    button(RunToolId, "Run QusoScript Tool", QRect(0, 72, ColumnWidth, 24), false);

    auto* standard = button(StandardId, "Standard Resolution", QRect(SectionX, 96, 156, 20), true);
    resolutions_ = new QComboBox(column);
    resolutions_->setObjectName(QString::number(ResolutionListId));
    resolutions_->setEditable(true);
    resolutions_->setGeometry(SectionX, 116, 156, 24);
    // Entries go in table order, so the combo's index is also the index into ResolutionTable that
    // the run options carry. The format list below is filled the same way.
    for (const ResolutionEntry& r : ResolutionTable)
        resolutions_->addItem(r.text);
    auto* selection = button(SelectionId, "Resolution selection", QRect(SectionX, 140, 156, 20), true);
    for (tessel::CShadedButton* b : {standard, selection})
        b->SetIconResource(160, 161);
    auto* xLabel = new QLabel("xSize ", column);
    xLabel->setGeometry(SectionX, 160, 39, 24);
    xSize_ = new QLineEdit(column);
    xSize_->setObjectName(QString::number(XSizeId));
    xSize_->setGeometry(SectionX + 39, 160, 39, 24);
    auto* yLabel = new QLabel("ySize ", column);
    yLabel->setGeometry(SectionX + 78, 160, 39, 24);
    ySize_ = new QLineEdit(column);
    ySize_->setObjectName(QString::number(YSizeId));
    ySize_->setGeometry(SectionX + 117, 160, 39, 24);
    auto* modeLabel = new QLabel("Mode", column);
    modeLabel->setGeometry(SectionX, 184, 78, 24);
    formats_ = new QComboBox(column);
    formats_->setObjectName(QString::number(FormatListId));
    formats_->setEditable(true);
    formats_->setGeometry(SectionX + 78, 184, 78, 24);
    for (const FormatEntry& f : FormatTable)
        formats_->addItem(f.listText);
    // The order matters: applyFrameSizeRule takes elements 3 to 6 as the two size labels and their
    // fields. applyFooterRule shows or hides the whole array.
    QWidget* const section[] = {standard, resolutions_, selection, xLabel, xSize_, yLabel, ySize_, modeLabel, formats_};
    std::copy(std::begin(section), std::end(section), frameSection_);

    auto* footer = button(FooterId, "Add Quso Footer ", QRect(0, SectionTop, SectionX, SectionBottom - SectionTop), true);
    footer->SetIconResource(12004, 12005);
    footer->SetAlign(1);
    // Puts the button beneath its siblings, so that it cannot cover the section's controls where
    // their areas meet.
    footer->lower();

    const char* replaceCaptions[3] = {"Replace 1", "Replace 2", "Replace 3"};
    for (int row = 0; row < 3; ++row) {
        // The rows start at 208, 232 and 256, and the last ends at 280, where the filler begins.
        const int y = 208 + 24 * row;
        button(Replace1Id + row, replaceCaptions[row], QRect(0, y, 96, 24), true)->SetIconResource(12004, 12005);
        // Each row takes two neighbouring elements of replaceEdits_, the replaced id first and the
        // new id second. Row 1 fills elements 2 and 3 with the controls named 12044 and 12047.
        for (int side = 0; side < 2; ++side) {
            auto* edit = new lumera::CNumEdit(column);
            edit->setObjectName(QString::number((side == 0 ? FromEdit1Id : ToEdit1Id) + row));
            edit->setGeometry(96 + 48 * side, y, 48, 24);
            edit->Init(0, 0xFFFF, 0);
            replaceEdits_[row * 2 + side] = edit;
        }
    }
    auto* filler = new tessel::CShadedButton(column);
    filler->setObjectName("0");
    filler->setGeometry(0, 280, ColumnWidth, 400);
    filler->SetShading(8, 8, 10, 0, 0x46280A);
    filler_ = filler;

    editor_ = new CEditorHostDlg;
    // An editor that cannot be created is dropped and the page works without it; resizeEvent,
    // viewText and SetOutputFile test the pointer for that reason.
    if (!editor_->Create(this)) {
        delete editor_;
        editor_ = nullptr;
    }
    colorEditor_ = new ColorEditWnd(this, QRect(0, 0, 100, 100), ColorEditId, 4, 100, QStringLiteral("Courier New"), true);
    colorEditor_->SetColorizer(&colorizer_);
    colorEditor_->hide();
    // The page starts on the standard resolution. The three rules then run once, so that enabled
    // fields and visible controls agree with the starting checks.
    setChecked(StandardId, true);
    applyFrameSizeRule();
    applyReplacementRule();
    applyFooterRule();
}

void CScriptWizardDlg::resizeEvent(QResizeEvent* event)
{
    ScriptPane::resizeEvent(event);
    int columnWidth = ColumnWidth;
    // The controls are null until build has run, so a resize that comes earlier must pass over
    // them.
    if (column_ != nullptr) {
        columnWidth = column_->place(height());
        // The filler takes what the content has below 280: a content height of 500 leaves 220, and
        // a height under 280 leaves 0 rather than a negative size.
        filler_->setGeometry(0, 280, ColumnWidth, std::max(0, column_->content()->height() - 280));
    }
    // Uses the width that place returned, not ColumnWidth, so the editor begins where the column
    // really ends. With a page 800 wide and a column of 192 it gets 608.
    if (editor_ != nullptr)
        editor_->setGeometry(columnWidth, 0, std::max(0, width() - columnWidth), height());
    if (colorEditor_ != nullptr)
        colorEditor_->hide();
}

// A button that does not exist counts as unchecked, as does any check value other than 1.
bool CScriptWizardDlg::checked(int id) const
{
    const auto* b = findChild<tessel::CShadedButton*>(QString::number(id));
    return b != nullptr && b->GetCheck() == 1;
}

void CScriptWizardDlg::setChecked(int id, bool on)
{
    if (auto* b = findChild<tessel::CShadedButton*>(QString::number(id)))
        b->SetCheck(on ? 1 : 0);
}

std::filesystem::path CScriptWizardDlg::resolved(const std::string& name) const
{
    const std::filesystem::path path(name);
    // An absolute name is used unchanged. An empty name counts as relative and resolves to the
    // working folder itself, which isFile then rejects.
    return path.is_relative() ? workingFolder_ / path : path;
}

std::string CScriptWizardDlg::outputFileName() const
{
    return fileName_ != nullptr ? fileName_->text().toStdString() : std::string();
}

QString CScriptWizardDlg::viewText() const
{
    return editor_ != nullptr && editor_->view() != nullptr ? editor_->view()->text() : QString();
}

void CScriptWizardDlg::GetOptions(RunOptionRecord& record)
{
    // Before the page is built the record is left untouched.
    if (fileName_ == nullptr)
        return;
    auto& w = record.words;
    w[RunOptionRecord::Footer] = checked(FooterId) ? 1 : 0;
    w[RunOptionRecord::UseTypedSize] = checked(SelectionId) ? 1 : 0;
    bool ok = false;
    // Text that is no whole number, such as an empty field or "12a", keeps the width already in
    // the record. The height follows the same rule.
    if (const int x = xSize_->text().trimmed().toInt(&ok); ok)
        w[RunOptionRecord::Width] = x;
    if (const int y = ySize_->text().trimmed().toInt(&ok); ok)
        w[RunOptionRecord::Height] = y;
    // This can be -1, when the field holds text that is not in the list.
    w[RunOptionRecord::ResolutionIndex] = ComboSelection(*resolutions_);
    w[RunOptionRecord::FormatIndex] = ComboSelection(*formats_);
    for (int row = 0; row < 3; ++row) {
        // ReplaceWords gives the row's switch word first and its two id words after it, hence the
        // 1 + column below.
        w[ReplaceWords[row][0]] = checked(Replace1Id + row) ? 1 : 0;
        for (int column = 0; column < 2; ++column) {
            lumera::CNumEdit* edit = replaceEdits_[row * 2 + column];
            edit->GetValue();
            w[ReplaceWords[row][1 + column]] = edit->value();
        }
    }
    record.outputFile = outputFileName();
}

void CScriptWizardDlg::SetOptions(const RunOptionRecord& record)
{
    if (fileName_ == nullptr)
        return;
    const auto& w = record.words;
    if (w[RunOptionRecord::Footer] == 1)
        setChecked(FooterId, true);
    // The two resolution buttons are set as opposites from one word; any value other than 1
    // selects the standard resolution.
    const bool typed = w[RunOptionRecord::UseTypedSize] == 1;
    setChecked(SelectionId, typed);
    setChecked(StandardId, !typed);
    xSize_->setText(QString::number(w[RunOptionRecord::Width]));
    ySize_->setText(QString::number(w[RunOptionRecord::Height]));
    resolutions_->setCurrentIndex(w[RunOptionRecord::ResolutionIndex]);
    formats_->setCurrentIndex(w[RunOptionRecord::FormatIndex]);
    for (int row = 0; row < 3; ++row) {
        if (w[ReplaceWords[row][0]] == 1)
            setChecked(Replace1Id + row, true);
        for (int column = 0; column < 2; ++column)
            replaceEdits_[row * 2 + column]->SetValue(w[ReplaceWords[row][1 + column]]);
    }
    fileName_->setText(QString::fromStdString(record.outputFile));
    // The checks were set from code, so the enabled state of the dependent fields is brought in
    // line here.
    applyFrameSizeRule();
    applyReplacementRule();
    // SetOutputFile creates a file that is missing, so the name is tested first and loading
    // options creates nothing. A name shorter than two characters, or one that is no readable
    // file, is replaced by the default name, which is only shown and not opened.
    if (record.outputFile.size() >= 2 && isFile(resolved(record.outputFile)))
        SetOutputFile(record.outputFile);
    else
        fileName_->setText("tmpout.txt");
    applyFooterRule();
}

int CScriptWizardDlg::SetOutputFile(const std::string& path)
{
    if (fileName_ == nullptr)
        return 1;
    // The field keeps the name as given, while the file work below uses the resolved path. A
    // relative name therefore stays relative in the options.
    fileName_->setText(QString::fromStdString(path));
    const std::filesystem::path file = resolved(path);
    std::error_code error;
    // Append mode creates the missing file without cutting one that appears in the meantime. The
    // temporary stream closes at once, before the editor opens the file.
    if (!std::filesystem::exists(file, error))
        std::ofstream(file, std::ios::app);
    if (editor_ != nullptr)
        editor_->OpenFile(file.string());
    return 1;
}

void CScriptWizardDlg::applyFrameSizeRule()
{
    // Typed size and resolution list exclude each other: the side that is not chosen is disabled
    // but keeps its contents.
    const bool typed = checked(SelectionId);
    resolutions_->setEnabled(!typed);
    for (QWidget* w : {frameSection_[3], frameSection_[4], frameSection_[5], frameSection_[6]})
        w->setEnabled(typed);
}

void CScriptWizardDlg::applyReplacementRule()
{
    for (int row = 0; row < 3; ++row) {
        const bool on = checked(Replace1Id + row);
        replaceEdits_[row * 2]->setEnabled(on);
        replaceEdits_[row * 2 + 1]->setEnabled(on);
    }
}

void CScriptWizardDlg::applyFooterRule()
{
    // With the footer on, the button is 36 wide and the section shows beside it. With it off, the
    // section is hidden and the button spans all 192.
    const bool on = checked(FooterId);
    if (auto* footer = findChild<QWidget*>(QString::number(FooterId)))
        footer->setGeometry(0, SectionTop, on ? SectionX : ColumnWidth, SectionBottom - SectionTop);
    for (QWidget* w : frameSection_)
        w->setVisible(on);
}

void CScriptWizardDlg::onButton(int id)
{
    switch (id) {
    case FileButtonId:
    case SaveAsId: {
        platform::FileDialogRequest request;
        request.mode = id == FileButtonId ? platform::FileDialogMode::Open : platform::FileDialogMode::Save;
        request.parent = this;
        request.filter = OutputFilter;
        const QString chosen = platform::chooseFile(request);
        // An empty result means that no file was chosen, so the name and the view stay as they
        // are.
        if (chosen.isEmpty())
            return;
        // An opened file goes through SetOutputFile and appears in the editor. "Save as" only puts
        // the new name in the field; no file is written or loaded here.
        if (id == FileButtonId)
            SetOutputFile(chosen.toStdString());
        else
            fileName_->setText(chosen);
        break;
    }
    case ClearId: {
        // Emptying the user's output file is a save like any other: it either happens or says why not.
        const std::string path = resolved(outputFileName()).string();
        // The file is replaced by empty contents. On a nonzero error the user is told and the view
        // is not reloaded.
        if (const int error = platform::replaceFile(path, {}); error != 0) {
            platform::messageBox(platform::saveFailedText(path, error), {}, platform::MB_ICONWARNING);
            break;
        }
        // Opens the same name again, so that the editor takes up the emptied file.
        SetOutputFile(outputFileName());
        break;
    }
    case NotePadId:
        platform::openInTextEditor(resolved(outputFileName()));
        break;
    case StandardId:
    case SelectionId:
        // Both buttons are set from the clicked id, so a click on the one already chosen leaves it
        // chosen instead of clearing both.
        setChecked(StandardId, id == StandardId);
        setChecked(SelectionId, id == SelectionId);
        applyFrameSizeRule();
        break;
    case Replace1Id:
    case Replace1Id + 1:
    case Replace1Id + 2:
        applyReplacementRule();
        break;
    case FooterId:
        applyFooterRule();
        break;
    default:
        break;  // "Save" commits what GetOptions reads anyway; "Run QusoScript Tool" starts nothing
    }
}

void CScriptWizardDlg::onCommand(platform::WParam code, platform::LParam)
{
    // A run has written its output, so the file named in the field is opened again in the editor.
    // Other codes are ignored.
    if (code == CmdRunFileWritten)
        SetOutputFile(outputFileName());
}

}  // namespace quillet
