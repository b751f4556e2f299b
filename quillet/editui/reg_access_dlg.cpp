// The register access page.
#include "quillet/editui/reg_access_dlg.h"

#include <QKeyEvent>

#include "lumera/shared/num_edit.h"
#include "platform/core/settings.h"
#include "platform/qt/dialog_keys.h"
#include "plinth/plinth.h"
#include "quillet/editui/page_column.h"
#include "quillet/editui/script_pane_command.h"
#include "tessel/ui/shaded_button.h"
#include "tessel/ui/tip_list_box.h"

namespace quillet {

namespace {

// Builds the register access page and carries values between its edit fields, the register model
// and the bus. Handlers that act on a register first copy the fields into the model with
// takeFields, then let the model work, and those that change a value bring it back with
// showFields. A read also sends command 0x5000 to the notify window, and the same command arriving
// here fills the help list. The handlers use the controls directly, so Create must have run first.
constexpr std::uint32_t kListBackground = 0x4C2F1C;
constexpr unsigned kCheckBoxStyle = 0x3;  // an automatic check box

const char* const kNoInformation[] = {
    "#######################################################",
    "#     No Information for this Register in DB           ",
    "#                                                                ",
    "#                       ZTFuncCtl(Ver1.1.2)       ",
    "#######################################################",
};

}  // namespace

// A null bus is replaced by one on the gate. bus_ is declared before model_, so the model's
// reference binds to a finished object and the model is destroyed first; keep that order.
CRegAccessDlg::CRegAccessDlg(std::unique_ptr<RegAccessBus> bus)
    : MessageWindow(this, false), bus_(bus ? std::move(bus) : std::make_unique<PlinthRegAccessBus>()), model_(*bus_)
{
}

CRegAccessDlg::~CRegAccessDlg() = default;

bool CRegAccessDlg::Create(QWidget* notify)
{
    notify_ = notify;
    setParent(notify);
    setObjectName(QString::number(kTemplate));
    OnInitDialog();
    // setParent hides a widget, so the page has to be shown explicitly.
    show();
    return true;
}

// The id becomes the object name, which button() searches for, so ids must be unique among the
// buttons. Qt deletes the button with the column's content; buttons_ holds plain pointers.
tessel::CShadedButton* CRegAccessDlg::makeButton(int id, const char* caption, const QRect& rect, bool check)
{
    auto* b = new tessel::CShadedButton(column_->content());
    b->setObjectName(QString::number(id));
    b->setText(QString::fromLatin1(caption));
    if (check)
        b->PreSubclassWindow(kCheckBoxStyle);
    b->setGeometry(rect);
    buttons_.push_back(b);
    return b;
}

void CRegAccessDlg::OnInitDialog()
{
    InitRBUSDriverMaster(MasterInitCode);

    // The column's controls reach down to "Keep Read"; the filler below them is no control.
    column_ = new PageColumn(kColumnWidth, 180, this);
    auto* sensor = makeButton(kSensor, "Sensor", {0, 0, 64, 28}, true);
    auto* ozar = makeButton(kOzar, "Ozar", {64, 0, 64, 28}, true);
    auto* driver = makeButton(kDriver, "Driver", {128, 0, 64, 28}, true);
    const char* const labels[] = {"ID", "Addr", "Data", "Mask"};
    const int fieldIds[] = {kIdField, kAddrField, kDataField, kMaskField};
    for (int i = 0; i < 4; ++i) {
        auto* label = makeButton(1020 + i, labels[i], {48 * i, 28, 48, 16}, false);
        label->SetShading(5, 8, 10, 0, 0x46280A);
        label->SetPressedOffsetStyle(2);
        auto* edit = new lumera::CNumEdit(column_->content());
        edit->setObjectName(QString::number(fieldIds[i]));
        edit->setGeometry(48 * i, 44, 48, 28);
        fields_[static_cast<std::size_t>(i)] = edit;
    }
    // The start values repeat the model's own defaults, so both sides agree before the first
    // takeFields.
    fields_[0]->Init(0x60, RegAccess::kMaxField, 0);
    fields_[1]->Init(0, RegAccess::kMaxField, 0);
    fields_[2]->Init(0, RegAccess::kMaxData, 0);
    fields_[3]->Init(0xFFFF, RegAccess::kMaxField, 0);

    auto* read = makeButton(kRead, "Read", {0, 72, 96, 24}, false);
    auto* write = makeButton(kWrite, "Write", {96, 72, 96, 24}, false);
    std::vector<tessel::CShadedButton*> bits;
    for (int i = 0; i < 8; ++i) {
        // The buttons run from high bit to low: i = 0 is B7 at x = 0, i = 7 is B0 at x = 168.
        const int bit = 7 - i;
        const std::string caption = std::string(1, 'B').append(std::to_string(bit));
        auto* b = makeButton(kBit0 + bit, caption.c_str(), {24 * i, 96, 24, 36}, true);
        b->SetAlign(1);
        connect(b, &QPushButton::clicked, this, [this, bit] { OnBitButton(bit); });
        bits.push_back(b);
    }
    auto* dump = makeButton(kDump, "Dump", {0, 132, 96, 24}, false);
    auto* comp = makeButton(kComp, "Comp", {96, 132, 96, 24}, false);
    auto* keep = makeButton(kKeepRead, "Keep Read", {0, 156, 96, 24}, true);
    auto* direct = makeButton(kDirectAccess, "Direct Access", {96, 156, 96, 24}, true);
    filler_ = makeButton(kFiller, "", {0, 180, kColumnWidth, 600}, false);
    filler_->SetShading(8, 8, 10, 0, 0x5A280A);
    for (tessel::CShadedButton* b : buttons_) {
        const int id = b->objectName().toInt();
        // The field labels, 1020 to 1023, and the filler keep the shading they were given above.
        if (b != filler_ && (id < 1020 || id > 1023))
            b->SetShading(4, 8, 10, 0, 0x46280A);
    }
    for (tessel::CShadedButton* b : {sensor, ozar, driver})
        b->SetIconResource(160, 161);
    for (tessel::CShadedButton* b : bits)
        b->SetIconResource(160, 161);
    keep->SetIconResource(12004, 12005);
    direct->SetIconResource(12004, 12005);

    help_ = new tessel::CIconListBox(this);
    help_->setObjectName(QString::number(kHelpList));
    help_->SetAppearance(kListBackground, kListBackground, 0xFFFFFF, 0xFF8E66, 16, 16);

    connect(read, &QPushButton::clicked, this, [this] { ReadRegister(); });
    connect(write, &QPushButton::clicked, this, [this] { WriteRegister(); });
    connect(sensor, &QPushButton::clicked, this, [this] { OnTarget(RegTarget::Sensor); });
    connect(ozar, &QPushButton::clicked, this, [this] { OnTarget(RegTarget::Ozar); });
    connect(driver, &QPushButton::clicked, this, [this] { OnTarget(RegTarget::Driver); });
    connect(dump, &QPushButton::clicked, this, [this] { sendPaneCommand(notify_, 0x7000); });
    connect(comp, &QPushButton::clicked, this, [this] { sendPaneCommand(notify_, 0x7001); });
    connect(keep, &QPushButton::clicked, this, [this] { OnKeepRead(); });
    connect(direct, &QPushButton::clicked, this, [this, direct] { model_.setDirectAccess(direct->GetCheck()); });

    platform::RegistryKey key("Software\\Velkaro App\\ZTDB");
    // The lookup returns nothing for "NULL", so a missing setting ends in the No Information
    // lines.
    helpPath_ = key.getString("ZTSensorRegHelp").value_or("NULL");
    // Sensor is on; ID keeps 0x60 until a target button is pressed.
    sensor->SetCheck(1);

    // The page takes its keys wherever the focus is in it, before the field or button there does:
    // Enter on a focused button clicks nothing here.
    new platform::KeyTranslator(this, [this](QKeyEvent& event) {
        switch (event.key()) {
        case Qt::Key_Backtab:  // Shift+Tab is the same key
            // Shift+Tab thus moves forward like Tab, not back.
            OnKey(Qt::Key_Tab);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
        case Qt::Key_F3:
            OnKey(event.key());
            return true;
        default:
            return false;
        }
    });
}

lumera::CNumEdit* CRegAccessDlg::field(int id) const
{
    for (lumera::CNumEdit* f : fields_)
        if (f && f->objectName() == QString::number(id))
            return f;
    return nullptr;
}

// The handlers use the result without a null test, so they must ask only for ids that OnInitDialog
// created.
tessel::CShadedButton* CRegAccessDlg::button(int id) const
{
    for (tessel::CShadedButton* b : buttons_)
        if (b->objectName() == QString::number(id))
            return b;
    return nullptr;
}

// The setters clamp, so the model may differ from the text on screen until showFields runs.
void CRegAccessDlg::takeFields()
{
    model_.setId(fields_[0]->GetValue());
    model_.setAddr(fields_[1]->GetValue());
    model_.setData(fields_[2]->GetValue());
    model_.setMask(fields_[3]->GetValue());
}

void CRegAccessDlg::showFields()
{
    fields_[0]->SetValue(model_.id());
    fields_[1]->SetValue(model_.addr());
    fields_[2]->SetValue(model_.data());
    fields_[3]->SetValue(model_.mask());
}

// Only the low byte is shown: 0x12A5 turns on B7, B5, B2 and B0.
void CRegAccessDlg::ShowBits(int value)
{
    for (int bit = 0; bit < 8; ++bit)
        button(kBit0 + bit)->SetCheck((value >> bit) & 1);
}

void CRegAccessDlg::ReadRegister()
{
    takeFields();
    model_.Read();
    showFields();
    ShowBits(model_.data());
    // Packs the id above a 16-bit address: id 0x60 and address 0x3012 give 0x603012, the layout
    // handleMessage unpacks.
    sendPaneCommand(notify_, 0x5000, (model_.id() << 16) | model_.addr());
}

void CRegAccessDlg::WriteRegister()
{
    takeFields();
    model_.Write();
}

// The clicked button has already changed its state, so the byte is rebuilt from all eight and the
// argument is not needed. With B7 and B0 on it is 0x81, which turns Data 0x1234 into 0x1281 before
// the write.
void CRegAccessDlg::OnBitButton(int)
{
    takeFields();
    int byte = 0;
    for (int bit = 0; bit < 8; ++bit)
        byte |= button(kBit0 + bit)->GetCheck() << bit;
    model_.ComposeBits(byte);
    showFields();
}

void CRegAccessDlg::OnTarget(RegTarget target)
{
    takeFields();
    const int ids[] = {kSensor, kOzar, kDriver};
    // Makes the three check boxes act as a radio group: a click on the one already on would turn
    // it off, and this sets it again. ids must follow the order of RegTarget's values.
    for (int i = 0; i < 3; ++i)
        button(ids[i])->SetCheck(i == static_cast<int>(target));
    model_.SelectTarget(target);
    showFields();
}

void CRegAccessDlg::OnKeepRead()
{
    if (button(kKeepRead)->GetCheck()) {
        // The period is read once, straight from the bus, so the fields stay untouched; a changed
        // period counts only after the button is switched off and on.
        const int period = RegAccess::KeepReadPeriod(bus_->read(VirtualRegisterId, 0x0D, 0xFFFF));
        setWindowTimer(kKeepReadTimer, static_cast<unsigned>(period));
    } else {
        killWindowTimer(kKeepReadTimer);
    }
}

void CRegAccessDlg::focusField(lumera::CNumEdit* edit, int characters)
{
    edit->setFocus();
    edit->setSelection(0, characters);
}

void CRegAccessDlg::OnKey(int key)
{
    QWidget* focus = focusWidget();
    switch (key) {
    case Qt::Key_Tab:
        // Taken before the id is tested, so a freshly typed id decides the path.
        takeFields();
        if (RegAccess::IsPlainDeviceId(model_.id())) {
            // For a plain device Tab alternates: Addr reads and goes on to Data, and any other
            // place leads back to Addr.
            if (focus == fields_[1]) {
                ReadRegister();
                focusField(fields_[2], 4);
            } else {
                focusField(fields_[1], 4);
            }
        } else {
            // ID -> Addr -> Data -> Mask -> ID, nothing read.
            const std::size_t order[] = {0, 1, 2, 3};
            // Focus outside the four fields goes to Addr; from Mask, (3 + 1) % 4 wraps to ID.
            std::size_t next = 1;
            for (std::size_t i : order)
                if (focus == fields_[i])
                    next = (i + 1) % 4;
            focusField(fields_[next], 8);
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        takeFields();
        if (focus == fields_[1]) {
            if (RegAccess::IsPlainDeviceId(model_.id()))
                ReadRegister();
        } else if (focus == fields_[2] || focus == fields_[3]) {
            WriteRegister();
        }
        break;
    case Qt::Key_F2: bus_->driverReset(); break;
    case Qt::Key_F3:
        takeFields();
        model_.CycleId();
        showFields();
        break;
    default: break;
    }
}

void CRegAccessDlg::ShowRegisterHelp(const std::vector<std::string>& lines)
{
    // Deleting from the end keeps the remaining indexes valid.
    for (int i = help_->count() - 1; i >= 0; --i)
        help_->DeleteItem(i);
    if (lines.empty()) {
        for (const char* line : kNoInformation)
            help_->AddItemEx(line, -1, 0xA0A0A0, kListBackground);
        return;
    }
    // The heading gets its own colours; the empty case has returned above, so front() exists.
    help_->AddItemEx(lines.front(), -1, 0x400000, 0x78FFFF);
    for (std::size_t i = 1; i < lines.size(); ++i)
        help_->AddItem(lines[i], -1);
}

platform::LParam CRegAccessDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (msg == ScriptPaneCommand && wParam == 0x5000) {
        // Only the id's low byte is passed on: id 0x100 becomes 0, which matches every header.
        const int device = static_cast<int>((lParam >> 16) & 0xFF);
        ShowRegisterHelp(LookupRegisterHelp(helpPath_, device, static_cast<int>(lParam & 0xFFFF)));
    } else if (msg == platform::WM_TIMER && wParam == kKeepReadTimer) {
        // Each tick takes the fields again, so an edited ID or Addr is used at once, while a typed
        // Data is replaced by the value read. No 0x5000 is sent, so the help list is not rebuilt
        // on each tick.
        takeFields();
        model_.KeepRead();
        showFields();
        ShowBits(model_.data());
    }
    return 0;
}

void CRegAccessDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can come before OnInitDialog has made the column. The list and filler are made
    // later still and are tested separately.
    if (!column_)
        return;
    const int column = column_->place(height());
    if (help_)
        help_->setGeometry(column, 0, std::max(0, width() - column), height());
    // The filler starts at 180, where the Keep Read row ends (156 + 24), and takes the rest: a
    // content height of 500 leaves it 320.
    if (filler_)
        filler_->setGeometry(0, 180, kColumnWidth, std::max(0, column_->content()->height() - 180));
}

}  // namespace quillet
