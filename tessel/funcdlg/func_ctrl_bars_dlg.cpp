// The function bars dialog: one horizontal bar per ".cfg" file of a folder, whose positions are the
// file's functions; moving a bar sends the function at its position.
#include "tessel/funcdlg/func_ctrl_bars_dlg.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include "platform/core/ui_hooks.h"
#include "platform/qt/logical_font.h"
#include "platform/qt/screen_fit.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tessel/funcdlg/func_dlg_base.h"
#include "tessel/funcdlg/function_file.h"
#include "tessel/regcontrol/file_name_rules.h"
#include "tessel/regcontrol/file_utils.h"
#include "tessel/ui/shaded_button.h"

namespace {

using tessel::funcdlg::edges;

constexpr std::uint32_t kTitleTint = 0x46280A;
constexpr std::uint32_t kDefaultTint = 0x004646;
constexpr int kTitleHeight = 36;
constexpr int kRowsTop = 48;
// Bounds on a row's height: the scrolling minimum is reckoned with the lowest, the opening size
// with the highest, and layoutRows clamps between them.
constexpr int kLowestRow = 48;
constexpr int kHighestRow = 76;

void shade(tessel::CShadedButton* button, std::uint32_t tint)
{
    button->SetShading(8, 8, 10, 0, tint);
}

}  // namespace

// Mode 100 drops the window frame; other values keep it. The show gate opens last, so a show
// request made before the rows and flags are in place does nothing.
CFuncCtrlBarsDlg* CFuncCtrlBarsDlg::CreateModeless(QWidget* parent, const std::string& folder, int mode)
{
    auto* dialog = new CFuncCtrlBarsDlg(parent, folder);
    if (mode == 100)
        dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->showGate_ = true;
    return dialog;
}

CFuncCtrlBarsDlg::CFuncCtrlBarsDlg(QWidget* parent, const std::string& folder)
    : QDialog(parent),
      platform::MessageWindow(this),
      folder_(folder),
      font_(platform::logicalFont(QStringLiteral("Arial"), 14, 100))
{
    setObjectName(QString::number(kTemplate));
    setWindowTitle("ZT Function Ctrl(Ver 1.2C) ");
    InitRBUSDriverMaster(MasterInitCode);

    client_ = new platform::ScrollingClient(*this);
    titleBar_ = new tessel::CShadedButton(client_->content());
    titleBar_->setGeometry(0, 0, 1000, kTitleHeight);
    shade(titleBar_, kTitleTint);
    defaultAll_ = new tessel::CShadedButton(client_->content());
    defaultAll_->setText("Default All");
    defaultAll_->setGeometry(0, 0, 56, kTitleHeight);
    shade(defaultAll_, kTitleTint);

    tessel::FindFolderFilesToList(folder_, "/*.cfg", &files_);
    for (std::size_t i = 0; i < files_.size(); ++i)
        addRow(files_[i], static_cast<int>(i));
    // A bar's text shows the name at its position, beside the "Default" button: the rows are wide
    // enough for the longest name of every bar, and for the longest file name over its group.
    int wide = 0;
    // Both sums mirror margins in layoutRows: 60 is the label's 54 on the left plus 6 on the
    // right, 4 is the group's 2 on each side. A name 200 pixels long thus asks for a width of 260.
    // Change them together.
    for (const auto& row : rows_) {
        const QFontMetrics metrics(row->label->font());
        for (const std::string& name : row->names)
            wide = std::max(wide, 60 + metrics.horizontalAdvance(QString::fromStdString(name)));
        wide = std::max(wide, 4 + row->group->minimumSizeHint().width());
    }
    const int n = static_cast<int>(rows_.size());
    // The rows give up height down to their lowest before the bars scroll.
    client_->setContentMinimum(QSize(wide, kRowsTop + kLowestRow * n));
    // Hooked up after the rows exist, so a layout pass finds them all.
    client_->onContentResized([this](const QSize& size) { layoutRows(size.width(), size.height()); });
    // Opens with the rows at full height: three give 48 + 76 * 3 = 276 pixels. With no files the
    // floor of 400 by 120 holds.
    resize(std::max(wide, 400), std::max(kRowsTop + kHighestRow * n, 120));
}

// A file whose titles can't be read still gets its row, with no names: its bar has the single
// position 0 and OnBarMoved sends nothing for it. Row indexes therefore stay equal to those of
// files_.
void CFuncCtrlBarsDlg::addRow(const std::string& path, int index)
{
    auto row = std::make_unique<BarRow>();
    row->path = path;
    if (const auto titles = tessel::funcdlg::readBarTitles(path))
        row->names = *titles;
    else
        platform::messageBox("Can't find '" + path + "' file");
    const int count = static_cast<int>(row->names.size());

    QWidget* content = client_->content();
    row->group = new QGroupBox(QString::fromStdString(tessel::LastComponentTitle(path)), content);
    row->defaultButton = new tessel::CShadedButton(content);
    row->defaultButton->setText("Default");
    row->defaultButton->setFont(font_);
    row->defaultButton->setGeometry(0, 0, 36, 36);
    shade(row->defaultButton, kDefaultTint);
    row->bar = new QSlider(Qt::Horizontal, content);
    row->bar->setObjectName(QString::number(kFirstBarId + index));
    row->bar->setRange(0, std::max(count - 1, 0));
    // Five names start at position 2, the third. This is set before the signal is connected, so
    // building the row sends nothing.
    row->bar->setValue(count / 2);
    row->label = new QLabel(count > 0 ? QString::fromStdString(row->names[std::size_t(count / 2)]) : QString(), content);
    row->label->setFont(font_);

    // The slot keeps a plain pointer: the row lives on the heap, so moving its unique_ptr into
    // rows_, or growing that vector, leaves the address valid.
    BarRow* raw = row.get();
    // Every position passed sends, while dragging as well as at the end.
    connect(row->bar, &QSlider::valueChanged, this, [this, raw](int position) { OnBarMoved(*raw, position); });
    rows_.push_back(std::move(row));
}

void CFuncCtrlBarsDlg::OnBarMoved(BarRow& row, int position)
{
    // The flag is shared by all rows: a move of any bar that arrives while a send is still running
    // is dropped, so sends from this dialog don't nest.
    if (position < 0 || position >= static_cast<int>(row.names.size()) || sending_)
        return;
    row.label->setText(QString::fromStdString(row.names[std::size_t(position)]));
    sending_ = true;
    // Positions count from 0, the functions sent from 1: position 0 sends function 1.
    SendRegFileVer4a(row.path, position + 1, 0);
    sending_ = false;
}

platform::LParam CFuncCtrlBarsDlg::handleMessage(unsigned msg, platform::WParam, platform::LParam)
{
    if (msg == platform::WM_CLOSE)
        close();
    return 0;
}

// show() ends up here too, so this one check holds the window back until the gate opens; hiding
// always passes.
void CFuncCtrlBarsDlg::setVisible(bool visible)
{
    if (visible && !showGate_)
        return;
    QDialog::setVisible(visible);
}

void CFuncCtrlBarsDlg::layoutRows(int cx, int cy)
{
    if (!defaultAll_)
        return;
    defaultAll_->setGeometry(0, 0, 52, kTitleHeight);
    titleBar_->setGeometry(52, 0, cx, kTitleHeight);
    const int n = static_cast<int>(rows_.size());
    if (n == 0)
        return;
    // The return above keeps n from being zero here. Five rows in a height of 348 get (348 - 48) /
    // 5 = 60 each; in 200 the result of 30 is raised to 48.
    const int h = std::clamp((cy - kRowsTop) / n, kLowestRow, kHighestRow);
    for (int i = 0; i < n; ++i) {
        BarRow& row = *rows_[std::size_t(i)];
        const int y0 = kRowsTop + i * h, y1 = kRowsTop + (i + 1) * h;
        // Divides the space beside the button between name and bar: with h = 60 the name runs from
        // y0 + 20 to y0 + 40 and the bar from there to y0 + 52.
        const int ym = y1 - (h - 20) / 2;
        row.group->setGeometry(edges(2, y0, cx - 2, y1));
        row.defaultButton->setGeometry(edges(6, y0 + 20, 42, y1 - 8));
        // The button was made for Arial's "Default": a wider face that stands in for it is narrowed.
        row.defaultButton->setFont(font_);
        row.defaultButton->fitCaptionWidth();
        row.label->setGeometry(edges(54, y0 + 20, cx - 6, ym));
        row.bar->setGeometry(edges(54, ym, cx - 6, y1 - 8));
    }
}
