// CFindReplaceDlg: the document editor's modeless find (8601) and replace (8602) dialogs.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace quillet {

class CNWEditView;

class CFindReplaceDlg : public QDialog {
public:
    static constexpr int kFindTemplate = 8601;
    static constexpr int kReplaceTemplate = 8602;

    CFindReplaceDlg(CNWEditView* view, bool replace);

    void setFindText(const QString& text);
    // The buttons' actions; the result says whether a match was found.
    bool OnFindNext();
    bool OnReplace();
    int OnReplaceAll();

private:
    void takeSettings();

    CNWEditView* view_;
    QLineEdit* what_;
    QLineEdit* with_ = nullptr;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QRadioButton* up_ = nullptr;
};

}  // namespace quillet
