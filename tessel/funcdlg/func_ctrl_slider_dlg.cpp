// The function slider dialog: the functions of a file are the positions of a vertical slider, and
// moving the slider sends the function at its position.
#include "tessel/funcdlg/func_ctrl_slider_dlg.h"

#include <algorithm>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>

#include "platform/core/ui_hooks.h"
#include "platform/qt/dialog_units.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tessel/funcdlg/function_file.h"
#include "tessel/ui/nw_list_ctrl.h"

using namespace tessel::funcdlg;


// The slider dialog gives the mode no meaning of its own; the exports apply it.
CFuncCtrlSliderDlg* CFuncCtrlSliderDlg::CreateModeless(QWidget* parent, const std::string& file, int displayFlag,
                                                       [[maybe_unused]] int mode)
{
    return new CFuncCtrlSliderDlg(parent, file, displayFlag);
}

CFuncCtrlSliderDlg::CFuncCtrlSliderDlg(QWidget* parent, const std::string& file, int displayFlag)
    : FuncDlgBase(parent, file, displayFlag),
      names_{kDefaultControl},
      nameBox_(new QLineEdit(this)),
      slider_(new QSlider(Qt::Vertical, this)),
      registers_(new QListWidget(this)),
      hiddenList_(new tessel::CNWListCtrl(this))
{
    openShowGate();  // this dialog has no show gate
    setObjectName(QString::number(kTemplate));
    setWindowTitle("ZT Function Ctrl(Ver 1.2b) ");
    nameBox_->setObjectName("1037");
    slider_->setObjectName("1036");
    slider_->setInvertedAppearance(true);  // position 0 at the top, as a trackbar has it
    slider_->setInvertedControls(true);
    slider_->setTickPosition(QSlider::NoTicks);
    slider_->setRange(0, 0);
    registers_->setObjectName("1004");
    hiddenList_->setObjectName("1005");
    // The buttons share the top 28 pixels that the layout leaves them; across, all three fit the
    // 4/9 of the template width that the dialog starts with.
    const platform::DialogUnits units = platform::DialogUnits::of(*this);
    const std::pair<int, const char*> buttons[] = {{1034, "Refr"}, {1035, "Modi"}, {1038, "ZTPhone"}};
    for (int i = 0; i < 3; ++i) {
        const auto& [id, text] = buttons[i];
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::number(id));
        const QRect across = units.rect(1 + 35 * i, 0, 34, 0);
        button->setGeometry(across.x(), 2, across.width(), 22);
        connect(button, &QPushButton::clicked, this, [this, id = id] { onCommand(id); });
    }
    resize(units.size(244, 204));

    // Every position passed sends, while dragging as well as at the end, and for keys and pages.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) { ApplyIndex(position); });
    connect(registers_, &QListWidget::itemSelectionChanged, this, &CFuncCtrlSliderDlg::OnRegisterSelected);

    startUp();
    readNames();
    setFunctionCaption(kVersion);
    if (displayFlag_ == 1)
        resize(width() * 2 / 3, height());
    hiddenList_->hide();
    resize(width() * 2 / 3, height());
    keep_ = false;
}

void CFuncCtrlSliderDlg::readNames()
{
    const auto read = readSliderNames(file_);
    if (!read) {
        platform::messageBox("Can't find '" + file_ + "' file");
        return;
    }
    count_ = static_cast<int>(read->names.size());
    for (int i = 0; i < count_; ++i) {
        if (i < static_cast<int>(names_.size()))
            names_[std::size_t(i)] = read->names[std::size_t(i)];
        else
            names_.push_back(read->names[std::size_t(i)]);
    }
    current_ = read->defaultIndex;
    const QSignalBlocker quiet(slider_);
    slider_->setRange(0, std::max(count_ - 1, 0));
    slider_->setValue(current_);
}

void CFuncCtrlSliderDlg::ApplyIndex(int index)
{
    if (busy())
        return;
    if (index > count_ - 1)
        index = count_ - 1;
    if (index < 0)
        index = 0;
    current_ = index;
    nameBox_->setText(QString::fromStdString(names_[std::size_t(index)]));
    {
        const QSignalBlocker quiet(registers_);
        registers_->clear();
        for (const std::string& line : readSliderChapter(file_, index + 1))
            registers_->addItem(QString::fromStdString(line));
    }
    BusyScope sending(*this);
    SendRegFileVer4(file_, index + 1, 0);
}

void CFuncCtrlSliderDlg::OnRefresh()
{
    names_[0] = kDefaultControl;
    readNames();
    ApplyIndex(current_);
    stopKeepReading();
}

void CFuncCtrlSliderDlg::OnRegisterSelected()
{
    writeSelectedLine(*registers_);
}

void CFuncCtrlSliderDlg::onCommand(int id)
{
    switch (id) {
    case 1034:
        OnRefresh();
        break;
    case 1035:
        OnModify();
        break;
    case 1038:
        OnHandOver();
        break;
    default:
        // No popup menu: keep reading, display modes, Top Focus and the dump are not offered.
        break;
    }
}

void CFuncCtrlSliderDlg::resizeEvent(QResizeEvent* event)
{
    FuncDlgBase::resizeEvent(event);
    const int cx = event->size().width(), cy = event->size().height();
    nameBox_->setGeometry(2, 28, cx - 6, 28);
    registers_->setGeometry(32, 60, cx - 38, cy - 64);
    slider_->setGeometry(2, 60, 28, cy - 64);
}
