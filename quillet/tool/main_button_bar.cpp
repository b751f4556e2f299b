// The main button bar of the script tool.
#include "quillet/tool/main_button_bar.h"

#include <QResizeEvent>

#include "platform/qt/file_dialog.h"
#include "quillet/editui/button_popup.h"
#include "quillet/tool/script_pane.h"
#include "quillet/tool/script_tool_dlg.h"
#include "tessel/ui/shaded_button.h"

namespace quillet {

namespace {

constexpr const char* ScriptFilter = "ALL Files(*.*) | *.*; |ztt Files(*.ztt) | *.ztt; |txt Files(*.txt) | *.txt;||";
// The recent-file popup: 220 pixels wide, each entry showing picture 160.
constexpr int PopupWidth = 220;
constexpr int PopupBitmap = 160;

}  // namespace

// The order of this list matters: resizeEvent gives the last button the leftover height, and
// showRecentFiles finds the Recent button at index 1.
CMainButtonBar::CMainButtonBar(QWidget* parent, CScriptToolDlg* dialog) : QWidget(parent), dialog_(dialog)
{
    struct Spec {
        int id;
        const char* caption;
    };
    for (const Spec& s : {Spec{OpenId, "Open"}, Spec{RecentId, "Recent\n File"}, Spec{CompileId, "Define\nCompile"},
                          Spec{RunId, "Run"}, Spec{RunQusoId, "Run for\nQusoTool"}, Spec{FillerId, ""}}) {
        auto* button = new tessel::CShadedButton(this);
        button->setObjectName(QString::number(s.id));
        button->setText(s.caption);
        button->setFont(PaneFont());
        const bool filler = s.id == FillerId;
        button->setGeometry(0, 0, 60, filler ? 720 : 40);
        // The tint is laid out as 0x00BBGGRR, so the filler's 0x5A280A is RGB(10, 40, 90), a
        // little bluer than the RGB(10, 40, 70) of the others.
        button->SetShading(filler ? 8 : 4, 8, 10, 0, filler ? 0x5A280A : 0x46280A);
        connect(button, &QPushButton::clicked, this, [this, id = s.id] { onButton(id); });
        buttons_.push_back(button);
    }
}

CMainButtonBar::~CMainButtonBar() = default;

void CMainButtonBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    int y = 0;
    // The five command buttons take 40 pixels each, so y ends at 200 and the filler gets the rest:
    // 300 pixels in a bar 500 high, none in a bar of 200 or less.
    for (std::size_t i = 0; i + 1 < buttons_.size(); ++i, y += 40)
        buttons_[i]->setGeometry(0, y, 60, 40);
    buttons_.back()->setGeometry(0, y, 60, std::max(0, height() - y));
}

void CMainButtonBar::onButton(int id)
{
    // A click on any button closes an open popup first; the Recent button then shows it again with
    // fresh entries.
    if (popup_ != nullptr)
        popup_->HidePopup();
    if (dialog_ == nullptr)
        return;
    switch (id) {
    case OpenId: {
        platform::FileDialogRequest request;
        request.mode = platform::FileDialogMode::Open;
        request.parent = this;
        request.filter = ScriptFilter;
        const QString path = platform::chooseFile(request);
        // A cancelled file dialog gives an empty path, and the current script stays open.
        if (!path.isEmpty())
            dialog_->OpenFile(path.toStdString());
        break;
    }
    case RecentId:
        showRecentFiles();
        break;
    case CompileId:
        SendPaneCommand(dialog_->messageHandle(), CmdDefineCompile);
        break;
    case RunId:
        dialog_->Run(0);
        break;
    case RunQusoId:
        dialog_->Run(1);
        break;
    default:
        break;
    }
}

// The popup is built on the first call and kept. Each call reads the recent list again, so the
// texts and the position are current when it shows.
void CMainButtonBar::showRecentFiles()
{
    entries_ = dialog_->FillRecentList();
    if (popup_ == nullptr) {
        popup_ = new CButtonPopup(this);
        popup_->Create(this);
        popup_->SetNotifyTarget(dialog_, ScriptPaneCommand, CmdRecentFile);
        popup_->CreateButtons(entries_, PopupWidth, PopupBitmap);
        popup_->HidePopup();
    }
    popup_->SetButtonTexts(entries_);
    const QWidget* recent = buttons_[1];
    // The popup is placed in screen coordinates, with its top left corner at the top right corner
    // of the Recent button.
    const QPoint corner = recent->mapToGlobal(QPoint(recent->width(), 0));
    popup_->setGeometry(corner.x(), corner.y(), PopupWidth, popup_->popupHeight());
    popup_->Popup();
}

}  // namespace quillet
