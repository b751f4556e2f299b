// The find and replace dialogs.
#include "quillet/editui/find_replace_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "quillet/editui/nw_edit_view.h"

namespace quillet {

// Builds either the Find or the Replace dialog and passes what the user enters to the edit view,
// which does the searching and replacing. The replace flag decides which controls exist: with_ is
// made only for Replace and up_ only for Find, so the action methods test these pointers before
// use. Each action first runs takeSettings, so that the view works with the text and options as
// they stand at that moment.
CFindReplaceDlg::CFindReplaceDlg(CNWEditView* view, bool replace)
    : QDialog(view), view_(view), what_(new QLineEdit(this)), matchCase_(new QCheckBox("Match &case", this)),
      wholeWord_(new QCheckBox("Match &whole word only", this))
{
    setObjectName(QString::number(replace ? kReplaceTemplate : kFindTemplate));
    setWindowTitle(replace ? "Replace" : "Find");
    // Qt deletes the dialog once it is closed, so it must be created with new, and a pointer kept
    // elsewhere is stale after that.
    setAttribute(Qt::WA_DeleteOnClose);
    what_->setObjectName("what");
    matchCase_->setObjectName("matchCase");
    wholeWord_->setObjectName("wholeWord");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Fi&nd what:", this), 0, 0);
    grid->addWidget(what_, 0, 1);
    auto* findNext = new QPushButton("&Find Next", this);
    findNext->setObjectName("findNext");
    // Lets Enter in the text field start the search.
    findNext->setDefault(true);
    grid->addWidget(findNext, 0, 2);
    connect(findNext, &QPushButton::clicked, this, [this] { OnFindNext(); });
    int row = 1;
    if (replace) {
        with_ = new QLineEdit(this);
        with_->setObjectName("with");
        grid->addWidget(new QLabel("Re&place with:", this), row, 0);
        grid->addWidget(with_, row, 1);
        auto* one = new QPushButton("&Replace", this);
        one->setObjectName("replace");
        auto* all = new QPushButton("Replace &All", this);
        all->setObjectName("replaceAll");
        grid->addWidget(one, row++, 2);
        grid->addWidget(all, row, 2);
        connect(one, &QPushButton::clicked, this, [this] { OnReplace(); });
        connect(all, &QPushButton::clicked, this, [this] { OnReplaceAll(); });
    } else {
        up_ = new QRadioButton("&Up", this);
        up_->setObjectName("up");
        // Needs no member: the two radio buttons share a parent and so exclude each other, and
        // OnFindNext has only to read up_.
        auto* down = new QRadioButton("&Down", this);
        down->setChecked(true);
        grid->addWidget(up_, row, 1);
        grid->addWidget(down, row + 1, 1);
    }
    // For Replace, row is 2 by now and the check boxes land in rows 4 and 5; for Find it is still
    // 1 and they land in 3 and 4. Both clear the controls above.
    grid->addWidget(matchCase_, row + 2, 0, 1, 2);
    grid->addWidget(wholeWord_, row + 3, 0, 1, 2);
    auto* cancel = new QPushButton("Cancel", this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    grid->addWidget(cancel, row + 3, 2);
}

void CFindReplaceDlg::setFindText(const QString& text)
{
    what_->setText(text);
    // With the text selected, typing replaces it at once.
    what_->selectAll();
}

void CFindReplaceDlg::takeSettings()
{
    view_->setFindText(what_->text(), matchCase_->isChecked(), wholeWord_->isChecked());
}

bool CFindReplaceDlg::OnFindNext()
{
    takeSettings();
    // The search goes down unless an Up button exists and is checked, so Replace, which has none,
    // searches down.
    return view_->FindNext(!(up_ && up_->isChecked()));
}

bool CFindReplaceDlg::OnReplace()
{
    takeSettings();
    return view_->ReplaceCurrent(with_ ? with_->text() : QString());
}

int CFindReplaceDlg::OnReplaceAll()
{
    takeSettings();
    return view_->ReplaceAll(with_ ? with_->text() : QString());
}

}  // namespace quillet
