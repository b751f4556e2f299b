// The "Run Option" page of the script tool: output file, frame section and device-id replacements
// of a run, beside a view of the output file.
#pragma once

#include <filesystem>
#include <string>

#include "quillet/edit/line_colorizer.h"
#include "quillet/run_options.h"
#include "quillet/tool/script_pane.h"

class QComboBox;
class QLabel;
class QLineEdit;


namespace lumera {
class CNumEdit;
}
namespace tessel {
class CShadedButton;
}  // namespace tessel

namespace quillet {

class CEditorHostDlg;
class ColorEditWnd;
class PageColumn;

class CScriptWizardDlg : public ScriptPane {
public:
    enum Id {
        XSizeId = 12029, StandardId = 12030, SelectionId = 12031, YSizeId = 12033, ResolutionListId = 12034,
        FormatListId = 12036, FileButtonId = 12026, FileNameId = 12027, NotePadId = 12037, SaveId = 12038,
        SaveAsId = 12039, Replace1Id = 12040, FromEdit1Id = 12043, ToEdit1Id = 12046, FooterId = 12049,
        RunToolId = 12051, ClearId = 12052,
    };
    static constexpr int ColumnWidth = 192;

    CScriptWizardDlg();
    // Relative output file names are those of the working folder, as a run opens them.
    bool Create(QWidget* parent, std::filesystem::path workingFolder);

    void GetOptions(RunOptionRecord& record);
    void SetOptions(const RunOptionRecord& record);
    int SetOutputFile(const std::string& path);

    std::string outputFileName() const;
    // The output file as the document editor shows it.
    QString viewText() const;
    CEditorHostDlg* editor() const { return editor_; }
    ColorEditWnd* colorEditor() const { return colorEditor_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void onCommand(platform::WParam code, platform::LParam lParam) override;

private:
    void build();
    tessel::CShadedButton* button(int id, const char* caption, const QRect& rect, bool checkBox);
    void onButton(int id);
    void applyFrameSizeRule();
    void applyReplacementRule();
    void applyFooterRule();
    std::filesystem::path resolved(const std::string& name) const;
    bool checked(int id) const;
    void setChecked(int id, bool on);

    std::filesystem::path workingFolder_;
    // Holds the controls of the left column, which scrolls on a low page.
    PageColumn* column_ = nullptr;
    QWidget* filler_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QLineEdit* xSize_ = nullptr;
    QLineEdit* ySize_ = nullptr;
    QComboBox* resolutions_ = nullptr;
    QComboBox* formats_ = nullptr;
    lumera::CNumEdit* replaceEdits_[6] = {};
    QWidget* frameSection_[9] = {};
    CEditorHostDlg* editor_ = nullptr;
    // Made with the page and kept hidden: the document editor is what shows the output file.
    ColorEditWnd* colorEditor_ = nullptr;
    CRegFileColorizer colorizer_;
};

// The index of a drop-down list with an edit field: the entry whose text the field holds, -1 when
// it holds no entry.
int ComboSelection(const QComboBox& combo);

}  // namespace quillet
