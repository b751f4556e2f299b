// The script panel window.
#include "tabrin/zt_machine_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "platform/core/ui_hooks.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/screen_fit.h"
#include "plinth/plinth.h"
#include "tabrin/draw_canvas.h"
#include "tabrin/panel/panel_reader.h"
#include "tabrin/panel/plinth_panel_bus.h"
#include "tabrin/spin_value_edit.h"
#include "tabrin/tabrin_about_dlg.h"
#include "tabrin/variable_show_dlg.h"
#include "tessel/ui/shaded_button.h"

// Outside any namespace, as the resource system wants it.
static QIcon loadPanelIcon()
{
    // When the resources sit in a static library, nothing else makes them register, and the path
    // below would give an empty icon.
    Q_INIT_RESOURCE(tabrin);
    return QIcon(":/tabrin/128.png");
}

namespace tabrin {

namespace {

// Script rectangles are inclusive of left and top, exclusive of right and bottom.
QRect toQRect(const std::optional<Rect>& r)
{
    // No rectangle gives a null QRect, so the control gets no area.
    if (!r)
        return {};
    // This QRect constructor takes the last pixel inside, hence the -1: left 10 and right 50 give
    // columns 10 to 49, a width of 40.
    return QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
}

// The entry numbered n, or nullptr when n is negative or past the end. Numbers come from scripts,
// so callers test the result instead of the number.
template <typename T>
T* at(const std::vector<T*>& table, int n)
{
    return n >= 0 && static_cast<std::size_t>(n) < table.size() ? table[static_cast<std::size_t>(n)] : nullptr;
}

void setObjectId(QWidget* w, int id)
{
    w->setObjectName(QString::number(id));
}

// WM_COMMAND from a control, as the control sends it: id in the low word, notice code in the high word.
auto commandNotice(platform::WindowHandle panel, int id, int code = 0)
{
    // Captured by value, so the notice needs nothing from the caller later. Id 1000 with code 9
    // becomes 0x903E8, which handleMessage splits again.
    return [panel, id, code] {
        platform::sendMessage(panel, WM_COMMAND, static_cast<platform::WParam>(id) | (static_cast<platform::WParam>(code) << 16), 0);
    };
}

}  // namespace

// A bus passed in is used but not owned; without one the dialog makes its own. model_ takes its
// pointer from ownBus_, so ownBus_ has to be declared before model_ in the class, as members are
// initialised in that order.
CZTMachineDlg::CZTMachineDlg(QWidget* parent, PanelBus* bus)
    : QDialog(parent),
      MessageWindow(this),
      ownBus_(bus ? nullptr : std::make_unique<PlinthPanelBus>()),
      model_(bus ? bus : ownBus_.get(), this),
      icon_(loadPanelIcon())
{
    setWindowTitle("ZT Machine ");
    setObjectName("102");
    setWindowIcon(icon_);
    resize(platform::DialogUnits::of(*this).size(320, 200));
    client_ = new platform::ScrollingClient(*this);
    // This may be called before Create has made the title band, which is why placeTitleBand tests
    // for it.
    client_->onContentResized([this](const QSize& size) { placeTitleBand(size.width()); });
}

CZTMachineDlg::~CZTMachineDlg() = default;

// Loads the panel, sizes the window round its controls, then runs the script's init block. Only a
// load result of 1 returns true, but the steps after the load run whatever the result was.
bool CZTMachineDlg::Create(const std::string& path)
{
    // Only the dialog's own bus is started here; a bus passed in is left as the caller set it up.
    if (ownBus_)
        InitRBUSDriverMaster(MasterInitCode);
    titleBand_ = new tessel::CShadedButton(client());
    titleBand_->setObjectName("titleBand");
    titleBand_->setFocusPolicy(Qt::NoFocus);
    // The band did not exist at earlier size changes, so it is placed once by hand.
    placeTitleBand(client()->width());
    const int kind = classify_ ? GetPanelFileKind(path, this) : PlainPanelKind;
    int result = 1;
    if (kind == ScrambledPanelKind) {
        scrambled_ = true;
        result = model_.LoadScrambledPanel(path, LoadScrambleOffset());
    } else {
        result = model_.LoadPlainPanel(path);
    }
    // Controls the script placed beyond the window's client area, or beyond the screen, are reached by
    // scrolling it.
    QRect reach;
    // The band is left out because its width follows the client: counted in, it would hold the
    // content at its present width.
    for (const QWidget* control : client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != titleBand_)
            reach |= control->geometry();
    // QRect's right and bottom are the last pixels inside, hence the +1: a control ending at
    // column 349 needs 350. Without controls, reach is null with a right of -1, which gives 0.
    client_->setContentMinimum(QSize(std::max(reach.right() + 1, 0), std::max(reach.bottom() + 1, 0)));
    platform::fitToScreen(*this);
    variableShow_ = std::make_unique<CVariableShowDlg>(this, model_.variables());
    // -1 means the script has no init block. The block may change variables, so the fields and
    // check boxes are read again after it.
    if (model_.initBlock() != -1) {
        model_.RunInit();
        RefreshCheckStates();
    }
    return result == 1;
}

CDrawCanvas* CZTMachineDlg::FindCanvas(int n) const
{
    return at(canvases_, n);
}

QListWidget* CZTMachineDlg::FindTextList(int n) const
{
    return at(textLists_, n);
}

// Only the low 16 bits of the number count, read as signed: 65537 finds slider 1, and 65535
// becomes -1 and finds none.
QSlider* CZTMachineDlg::FindSlider(int n) const
{
    return at(sliders_, static_cast<std::int16_t>(n));
}

int CZTMachineDlg::FindSliderByControl(const QSlider* slider) const
{
    for (std::size_t i = 0; i < sliders_.size(); ++i) {
        if (sliders_[i] == slider)
            return static_cast<int>(i);
    }
    return -1;
}

// Buttons and edit fields share one numbering, so an item that exists but has no field also gives
// nullptr.
CSpinValueEdit* CZTMachineDlg::FindEdit(int item) const
{
    return item >= 0 && static_cast<std::size_t>(item) < items_.size() ? items_[static_cast<std::size_t>(item)].edit
                                                                        : nullptr;
}

QAbstractButton* CZTMachineDlg::FindButton(int item) const
{
    return item >= 0 && static_cast<std::size_t>(item) < items_.size() ? items_[static_cast<std::size_t>(item)].button
                                                                        : nullptr;
}

QComboBox* CZTMachineDlg::FindCombo(int n) const
{
    return at(combos_, n);
}

// Brings the controls into line with the variables after a block has run. setChecked does not emit
// clicked, so a refresh sends no command and runs no block.
void CZTMachineDlg::RefreshCheckStates()
{
    const auto& records = model_.items();
    for (std::size_t i = 0; i < items_.size() && i < records.size(); ++i) {
        if (items_[i].edit)
            items_[i].edit->RefreshFromStorage();
        else if (records[i].kind == CheckBox && records[i].variable != -1 && items_[i].button)
            items_[i].button->setChecked(model_.CheckedFromVariable(static_cast<int>(i)));
    }
}

// Masked fields are committed in the first pass and the others in the second, so of two fields on
// one variable the unmasked one goes last. With only item 1 of 0 to 2 masked, the order is 1, 0,
// 2.
void CZTMachineDlg::CommitEditFields()
{
    const auto& records = model_.items();
    for (const bool masked : {true, false}) {
        for (std::size_t i = 0; i < items_.size() && i < records.size(); ++i) {
            if (items_[i].edit && (records[i].mask != -1) == masked)
                items_[i].edit->CommitText();
        }
    }
}

// A click in four steps: the item's own field, then all fields, then the check state, and last the
// item's block, which therefore sees everything the user entered. items_ and the model's records
// are parallel, so one index serves both.
void CZTMachineDlg::OnItemCommand(int id)
{
    const int item = id - FirstItemId;
    if (item < 0 || static_cast<std::size_t>(item) >= items_.size())
        return;
    // Both entries are copied, so they stay valid if a table changes during the calls below.
    const PanelButtonRecord r = model_.items()[static_cast<std::size_t>(item)];
    const Item controls = items_[static_cast<std::size_t>(item)];
    // The button's own field goes first, and the refresh shows its value in other fields on the
    // same variable. Otherwise their old text could be written back over it by the general commit.
    if (controls.button && r.variable != -1 && r.kind == EditWithButton && controls.edit) {
        controls.edit->CommitText();
        RefreshCheckStates();
    }
    CommitEditFields();
    // Applied after the fields, so the check box has the last word on a variable it shares with
    // one of them.
    if (controls.button && r.variable != -1 && r.kind == CheckBox) {
        model_.ApplyCheck(item, controls.button->isChecked());
        RefreshCheckStates();
    }
    model_.RunItem(item);
    RefreshCheckStates();
}

void CZTMachineDlg::OnComboSelEndOk(int id)
{
    const int n = id - FirstComboId;
    QComboBox* combo = FindCombo(n);
    if (!combo)
        return;
    model_.SelectCombo(n, combo->currentIndex());
    RefreshCheckStates();
}

// The changed field is reread before the block runs, the other controls after it.
void CZTMachineDlg::OnFieldChanged(int item, int)
{
    if (CSpinValueEdit* edit = FindEdit(item))
        edit->RefreshFromStorage();
    model_.RunItem(item);
    RefreshCheckStates();
}

void CZTMachineDlg::OnSliderMoved(int slider)
{
    model_.RunSlider(slider);
    RefreshCheckStates();
}

// Unlike the other handlers, this one does not call RefreshCheckStates after the block.
void CZTMachineDlg::OnTimer(int id)
{
    model_.RunTimer(id);
}

void CZTMachineDlg::OnShowVariable()
{
    if (variableShow_)
        variableShow_->show();
}

// Ends the dialog as rejected, whereas CloseCommandId and the close notice end it as accepted.
void CZTMachineDlg::OnClose()
{
    model_.ReleaseScriptBlocks();
    reject();
}

void CZTMachineDlg::OnSysCommand(platform::WParam command)
{
    // Windows keeps the low four bits of a system command for itself, so 0xF022 still counts as
    // 0xF020. AboutSysCommand must have those bits clear to be matched here.
    switch (command & 0xFFF0) {
    case AboutSysCommand: {
        CTabrinAboutDlg about(this, icon_);
        about.exec();
        break;
    }
    case SC_MINIMIZE:
        showMinimized();
        break;
    case SC_RESTORE:
        showNormal();
        break;
    case SC_CLOSE:
        // Sent as a message so that the menu's Close takes the same path through OnClose as any
        // other WM_CLOSE.
        platform::sendMessage(messageHandle(), platform::WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// The one entry for notices from controls, menus, timers and fields. The answer is 0 in every
// case, also for messages it does not know.
platform::LParam CZTMachineDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    switch (msg) {
    case platform::WM_CLOSE:
        OnClose();
        return 0;
    case WM_CLOSE_NOTICE:
        if (wParam == CloseNoticeCode)
            accept();
        return 0;
    case platform::WM_TIMER:
        OnTimer(static_cast<int>(wParam));
        return 0;
    case WM_SYSCOMMAND:
        OnSysCommand(wParam);
        return 0;
    case WM_PANEL_FIELD_CHANGED:
        OnFieldChanged(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_COMMAND: {
        const int id = static_cast<int>(wParam & 0xFFFF), code = static_cast<int>((wParam >> 16) & 0xFFFF);
        // The notice code matters as well as the id: items answer only to code 0 and combos only
        // to CBN_SELENDOK, while the close and Show Variable commands ignore it.
        if (id == CloseCommandId)
            accept();
        else if (id >= FirstItemId && id <= LastItemId && code == 0)
            OnItemCommand(id);
        else if (id >= FirstComboId && id <= LastComboId && code == CBN_SELENDOK)
            OnComboSelEndOk(id);
        else if (id == ShowVariableCommand)
            OnShowVariable();
        return 0;
    }
    default:
        return 0;
    }
}

void CZTMachineDlg::setTitle(const std::string& title)
{
    if (titleBand_)
        titleBand_->setText(QString::fromStdString(title));
}

// Here right and bottom hold the width and height, not edges: {100, 50, 640, 480} is a window 640
// wide at x 100. Sizes below 1 are raised to 1.
void CZTMachineDlg::placeWindow(const Rect& place)
{
    platform::placeWithinScreen(*this,
                                QRect(place.left, place.top, std::max(place.right, 1), std::max(place.bottom, 1)));
}

void CZTMachineDlg::createButton(int item, const ButtonSection& s)
{
    QAbstractButton* button = nullptr;
    const QString caption = QString::fromStdString(s.caption);
    if (s.kind == CheckBox) {
        button = new QCheckBox(caption, client());
    } else if (s.kind == RadioButton) {
        // Never checked by a click: the panel does not set radio buttons either.
        button = new QRadioButton(caption, client());
        button->setCheckable(false);
    } else {
        auto* push = new QPushButton(caption, client());
        // In a dialog, push buttons are auto-default, and Enter would click the focused one.
        push->setAutoDefault(false);
        button = push;
    }
    const int id = FirstItemId + item;
    setObjectId(button, id);
    button->setGeometry(toQRect(s.rect));
    // With StyleTab the control is reached by Tab and by click, otherwise by click only.
    button->setFocusPolicy(s.styles & StyleTab ? Qt::StrongFocus : Qt::ClickFocus);
    // An item past LastItemId is shown but sends nothing, since handleMessage would not take its
    // id for an item.
    if (id <= LastItemId)
        connect(button, &QAbstractButton::clicked, this, commandNotice(messageHandle(), id));
    button->show();
    // The entry's position is its item number, so items have to be created in order, each adding
    // exactly one entry.
    items_.push_back({button, nullptr});
}

void CZTMachineDlg::createEdit(int item, const EditSection& s)
{
    Rect labelPart, fieldPart;
    s.split(labelPart, fieldPart);
    const QRect labelRect = toQRect(labelPart), fieldRect = toQRect(fieldPart);
    const int id = FirstItemId + item;
    auto* edit = new CSpinValueEdit(client());
    setObjectId(edit, id);
    edit->setGeometry(fieldRect);
    edit->setFocusPolicy(s.styles & StyleTab ? Qt::StrongFocus : Qt::ClickFocus);
    edit->setFrame(scrambled_);
    edit->SetFormat(s.format());
    // The field gets the window to notify and its item number, which comes back in
    // WM_PANEL_FIELD_CHANGED. Without a variable it starts at 0.
    edit->Init(messageHandle(), s.variable == -1 ? 0 : model_.variables().ReadVariable(s.variable), s.maximum,
               s.minimum, item);
    edit->SetFormat(s.format());

    QAbstractButton* button = nullptr;
    const QString label = QString::fromStdString(s.label);
    if (s.kind == EditWithButton) {
        auto* push = new QPushButton(label, client());
        push->setAutoDefault(false);
        push->setFocusPolicy(Qt::ClickFocus);
        // Button and field carry the same id, so a click leads to the item whose field
        // OnItemCommand commits first.
        setObjectId(push, id);
        push->setGeometry(labelRect);
        if (id <= LastItemId)
            connect(push, &QPushButton::clicked, this, commandNotice(messageHandle(), id));
        push->show();
        button = push;
    } else {
        // A plain label is not kept in items_; the item's button stays null, and the client
        // deletes the label as its child.
        auto* text = new QLabel(label, client());
        setObjectId(text, id);
        text->setGeometry(labelRect);
        text->show();
    }
    // The field's word is the variable's, looked up again at every use.
    const int variable = s.variable;
    PanelVariables* variables = &model_.variables();
    if (variable != -1)
        edit->SetStorage([variables, variable] { return variables->GetVariablePtr(variable); });
    edit->SetMask(s.mask);
    edit->Arm();
    edit->show();
    items_.push_back({button, edit});
}

void CZTMachineDlg::createLabel(const LabelSection& s)
{
    QWidget* w = nullptr;
    if (s.group)
        w = new QGroupBox(QString::fromStdString(s.caption), client());
    else
        w = new QLabel(QString::fromStdString(s.caption), client());
    setObjectId(w, 0);
    w->setGeometry(toQRect(s.rect));
    // Goes behind its siblings, so a group box does not cover controls made before it or take
    // their clicks.
    w->lower();
    w->show();
}

void CZTMachineDlg::createSlider(int n, const SliderSection& s)
{
    auto* slider = new QSlider(s.vertical ? Qt::Vertical : Qt::Horizontal, client());
    setObjectId(slider, FirstSliderId + n);
    // A vertical trackbar has its minimum at the top, and Down moves it towards the maximum.
    slider->setInvertedAppearance(s.vertical);
    slider->setInvertedControls(s.vertical);
    slider->setGeometry(toQRect(s.rect));
    // A maximum below the minimum leaves a single position: 10 and 5 give the range 10 to 10.
    slider->setRange(s.minimum, std::max(s.minimum, s.maximum));
    // Set before valueChanged is connected, so the starting position runs no block.
    slider->setValue(s.position);
    if (s.tickFrequency != 0)
        slider->setTickInterval(s.tickFrequency);
    // With autoTicks but no frequency the interval stays 0, and Qt picks the spacing from the
    // slider's steps.
    if (s.autoTicks || s.tickFrequency != 0)
        slider->setTickPosition(QSlider::TicksBelow);
    // Only the user's moves run the slider's block; a script setting the position runs nothing.
    connect(slider, &QSlider::valueChanged, this, [this, n] {
        if (!settingSlider_)
            OnSliderMoved(n);
    });
    // The thumb-position notice: a vertical trackbar delivers it twice, and its scripts see both runs.
    const int thumbRuns = s.vertical ? 2 : 1;
    // This comes on top of the runs during the drag. Dragging from 3 over 4 to 5 gives two runs
    // and the release one more, or two more on a vertical slider.
    connect(slider, &QSlider::sliderReleased, this, [this, n, thumbRuns] {
        for (int i = 0; i < thumbRuns; ++i)
            OnSliderMoved(n);
    });
    slider->show();
    sliders_.push_back(slider);
}

void CZTMachineDlg::createTextList(int n, const std::optional<Rect>& rect)
{
    auto* list = new QListWidget(client());
    // Text lists, canvases and combos are each numbered from FirstComboId, so object names can
    // repeat between them. Script calls find them through their own tables instead.
    setObjectId(list, FirstComboId + n);
    list->setGeometry(toQRect(rect));
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->show();
    textLists_.push_back(list);
}

void CZTMachineDlg::createCanvas(int n, const std::optional<Rect>& rect)
{
    auto* canvas = new CDrawCanvas(client(), toQRect(rect));
    setObjectId(canvas, FirstComboId + n);
    canvas->show();
    canvases_.push_back(canvas);
}

void CZTMachineDlg::createCombo(int n, const ComboSection& s)
{
    auto* combo = new QComboBox(client());
    setObjectId(combo, FirstComboId + n);
    const QRect r = toQRect(s.rect);
    // The rectangle includes the drop-down list: the closed box keeps its own height.
    combo->setGeometry(r.x(), r.y(), r.width(), combo->sizeHint().height());
    for (const std::string& item : s.items)
        combo->addItem(QString::fromStdString(item));
    // The first entry is selected at the start; an empty combo has no selection.
    combo->setCurrentIndex(s.items.empty() ? -1 : 0);
    const int id = FirstComboId + n;
    // activated is emitted only for the user's choice, so a selection set by selectCombo does not
    // run the combo's block.
    if (id <= LastComboId)
        connect(combo, &QComboBox::activated, this, commandNotice(messageHandle(), id, CBN_SELENDOK));
    combo->show();
    combos_.push_back(combo);
}

void CZTMachineDlg::showMessage(const std::string& text)
{
    platform::messageBox(text);
}

void CZTMachineDlg::appendText(int n, const std::string& text)
{
    if (QListWidget* list = FindTextList(n))
        list->addItem(QString::fromStdString(text));
}

void CZTMachineDlg::clearText(int n)
{
    if (QListWidget* list = FindTextList(n)) {
        // takeItem hands the item over to the caller, who must delete it. Going from the end keeps
        // the remaining row numbers valid.
        for (int i = list->count() - 1; i >= 0; --i)
            delete list->takeItem(i);
    }
}

// A number without a canvas is ignored, here and in the drawing calls below.
void CZTMachineDlg::setLineColor(int n, int red, int green, int blue)
{
    if (CDrawCanvas* c = FindCanvas(n))
        c->SetPenColor(red, green, blue);
}

void CZTMachineDlg::setFillColor(int n, int red, int green, int blue)
{
    if (CDrawCanvas* c = FindCanvas(n))
        c->SetFillColor(red, green, blue);
}

void CZTMachineDlg::drawRect(int n, int x, int y, int width, int height)
{
    if (CDrawCanvas* c = FindCanvas(n))
        c->DrawRect(x, y, width, height);
}

void CZTMachineDlg::drawLine(int n, int x1, int y1, int x2, int y2)
{
    if (CDrawCanvas* c = FindCanvas(n))
        c->DrawLine(x1, y1, x2, y2);
}

void CZTMachineDlg::drawEllipse(int n, int x, int y, int width, int height)
{
    if (CDrawCanvas* c = FindCanvas(n))
        c->DrawEllipse(x, y, width, height);
}

void CZTMachineDlg::drawText(int n, int x, int y, const std::string& text)
{
    if (CDrawCanvas* c = FindCanvas(n))
        c->DrawLabel(x, y, text);
}

void CZTMachineDlg::updateCanvas(int n)
{
    if (CDrawCanvas* c = FindCanvas(n))
        c->Update();
}

int CZTMachineDlg::sliderPosition(int n)
{
    const QSlider* s = FindSlider(n);
    // An unknown slider reads as 0, which a script cannot tell from a slider standing at 0.
    return s ? s->sliderPosition() : 0;
}

void CZTMachineDlg::setSliderPosition(int n, int position)
{
    if (QSlider* s = FindSlider(n)) {
        // setValue emits valueChanged before it returns, so the flag covers exactly this change.
        settingSlider_ = true;
        s->setValue(position);
        settingSlider_ = false;
    }
}

void CZTMachineDlg::selectCombo(int n, int selection)
{
    // A selection outside the list clears the combo instead of leaving the old entry showing.
    if (QComboBox* c = FindCombo(n))
        c->setCurrentIndex(selection >= 0 && selection < c->count() ? selection : -1);
}

// Each id has one timer, made and connected at first use. Setting it again only restarts it with
// the new interval, so ticks are not doubled.
void CZTMachineDlg::setTimer(int id, int milliseconds)
{
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // Through the handle, so a tick after the window went reaches nobody.
        const platform::WindowHandle self = messageHandle();
        connect(timer.get(), &QTimer::timeout, [self, id] {
            platform::sendMessage(self, platform::WM_TIMER, static_cast<platform::WParam>(id), 0);
        });
    }
    // At least 10 ms: an interval of 0 would fire on every pass of the event loop.
    timer->start(std::max(milliseconds, 10));
}

void CZTMachineDlg::killTimer(int id)
{
    // Stopped but kept, so a block may kill the timer whose tick is running without deleting it in
    // the middle of its signal. setTimer can start it again.
    if (const auto it = timers_.find(id); it != timers_.end())
        it->second->stop();
}

// The parent of the panel's controls: script coordinates count from the scrolled content, not from
// the dialog's frame.
QWidget* CZTMachineDlg::client() const
{
    return client_->content();
}

void CZTMachineDlg::placeTitleBand(int width)
{
    // An unchanged width returns early, so the shading is set again only when the band really
    // changes size.
    if (titleBand_ && titleBand_->width() != width) {
        titleBand_->setGeometry(0, 0, width, TitleBandHeight);
        titleBand_->SetShading(8, 8, 10, 0, 0x5A280A);
    }
}

void CZTMachineDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the panel; Escape does, as cancelled.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void CZTMachineDlg::closeEvent(QCloseEvent* event)
{
    // A close from the window system comes here and not through WM_CLOSE, so the blocks are
    // released on this path too.
    model_.ReleaseScriptBlocks();
    QDialog::closeEvent(event);
}

void CZTMachineDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QPoint at = event->globalPosition().toPoint();
        // The click is mapped into the band's own coordinates, so the test still holds when the
        // content is scrolled.
        if (titleBand_ && titleBand_->rect().contains(titleBand_->mapFrom(this, event->position().toPoint())))
            showSystemMenu(at);
        else
            showPopupMenu(at);
    }
    QDialog::mousePressEvent(event);
}

void CZTMachineDlg::showPopupMenu(const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    menu->setObjectName("133");
    // popup returns at once, so the menu has to outlive this call and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* show = menu->addAction("Show Variable");
    show->setObjectName(QString::number(ShowVariableCommand));
    connect(show, &QAction::triggered, this, commandNotice(messageHandle(), ShowVariableCommand));
    // Centred under the pointer: a menu 120 wide opened at x 500 starts at 440.
    menu->popup(globalPos - QPoint(menu->sizeHint().width() / 2, 0));
}

void CZTMachineDlg::showSystemMenu(const QPoint& globalPos)
{
    // The window system's own menu is not ours to extend; the panel offers its entries itself.
    auto* menu = new QMenu(this);
    menu->setObjectName("systemMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const platform::WindowHandle self = messageHandle();
    const auto add = [&](const char* text, int command) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::number(command));
        // The choice goes through OnSysCommand as a message, and the handle is copied because the
        // action outlives this call.
        connect(action, &QAction::triggered, this, [self, command] {
            platform::sendMessage(self, WM_SYSCOMMAND, static_cast<platform::WParam>(command), 0);
        });
    };
    add("Mi&nimize", SC_MINIMIZE);
    menu->addSeparator();
    add("&Close", SC_CLOSE);
    menu->addSeparator();
    add("&About Tabrin...", AboutSysCommand);
    menu->popup(globalPos);
}

void CZTMachineDlg::paintEvent(QPaintEvent* event)
{
    // Only the minimised window is painted here: the background first, then the icon over it.
    if (!isMinimized()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QSize iconSize(PanelIconSize, PanelIconSize);
    p.drawPixmap(MinimisedIconOrigin(size(), iconSize), icon_.pixmap(iconSize));
}

}  // namespace tabrin
