// The output list pane and the defined register pane.
#include "quillet/tool/output_panes.h"

#include <cctype>
#include <cstdio>

#include <QResizeEvent>

#include "quillet/tool/main_button_bar.h"
#include "quillet/variable_table.h"
#include "tessel/ui/shaded_button.h"
#include "tessel/ui/tip_list_box.h"

namespace quillet {

namespace {

// The size set here is only a starting value, as the panes' resizeEvent places each button again.
// A check box also gets its pair of icons, the ticked one first.
tessel::CShadedButton* makeButton(QWidget* parent, int id, const char* caption, bool checkBox)
{
    auto* button = new tessel::CShadedButton(parent);
    button->setObjectName(QString::number(id));
    button->setText(caption);
    button->setFont(PaneFont());
    if (checkBox)
        button->PreSubclassWindow(0x3);  // automatic check box
    button->resize(42, 24);
    button->SetShading(4, 8, 10, 0, ButtonColour);
    if (checkBox)
        button->SetIconResource(12004, 12005);
    return button;
}

// Colours are given as 0x00BBGGRR. The list reports to the pane itself, so a selection arrives in
// the pane's onCommand as CmdListSelection.
tessel::CColorTipListBox* makeList(ScriptPane* pane, std::uint32_t background, std::uint32_t text)
{
    auto* list = new tessel::CColorTipListBox(pane);
    list->setObjectName("0");
    list->SetColors(background, text);
    list->setFont(PaneFont());
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->SetNotifyWindow(pane->messageHandle());
    return list;
}

// The first selected line (lowest index); nothing without a selection.
std::optional<std::string> firstSelected(const tessel::CColorTipListBox* list)
{
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            return list->item(i)->text().toStdString();
    }
    return std::nullopt;
}

}  // namespace

// Reads two hexadecimal numbers and packs them with the id above the low 16 bits: "42 3808 1 ff"
// gives 0x423808. The address has to fit in 16 bits to stay apart from the id. The id is widened
// before the shift so that its upper bits are not lost.
std::optional<platform::LParam> OutputLineHelp(const std::string& line)
{
    unsigned id = 0, address = 0;
    if (std::sscanf(line.c_str(), "%x %x", &id, &address) != 2)
        return std::nullopt;
    return static_cast<platform::LParam>((static_cast<std::uint64_t>(id) << 16) | address);
}

// Only the hexadecimal digits at the start of the line count and the rest is ignored. A line
// starting with "3808 " gives 0x3808, with no bus id above it.
std::optional<platform::LParam> VariableLineHelp(const std::string& line)
{
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "%x", &value) != 1)
        return std::nullopt;
    return static_cast<platform::LParam>(value);
}

CListFilePane::CListFilePane() = default;

// The list is made last, so a list_ that is not null tells the other methods that the buttons
// exist too.
bool CListFilePane::Create(QWidget* parent)
{
    if (!CreatePane(parent))
        return false;
    checks_[0] = makeButton(this, ListId, "List", true);
    checks_[1] = makeButton(this, HardwareId, "H/W", true);
    checks_[2] = makeButton(this, FileId, "File", true);
    reset_ = makeButton(this, ResetId, "Reset", false);
    connect(reset_, &QPushButton::clicked, this, [this] { Clear(); });
    list_ = makeList(this, 0x46300A, 0xFAFFFF);  // RGB(10, 48, 70), RGB(255, 255, 250)
    return true;
}

void CListFilePane::resizeEvent(QResizeEvent* event)
{
    ScriptPane::resizeEvent(event);
    if (list_ == nullptr)
        return;
    // The three switches take 126 pixels of the top row and Reset gets what is left of the width;
    // the list fills the area below the 24 pixel row.
    for (int i = 0; i < 3; ++i)
        checks_[i]->setGeometry(42 * i, 0, 42, 24);
    reset_->setGeometry(126, 0, std::max(0, width() - 126), 24);
    list_->setGeometry(0, 24, width(), std::max(0, height() - 24));
}

void CListFilePane::Clear()
{
    if (list_ != nullptr)
        list_->clear();
}

void CListFilePane::AddLine(const std::string& text)
{
    if (list_ == nullptr)
        return;
    list_->addItem(QString::fromStdString(text));
    // The newest line in view; a run adds its lines in one go.
    newest_.request(*list_);
}

// Bit 0 stands for List, bit 1 for H/W and bit 2 for File, following the order of checks_. With
// List and File checked the result is 1 + 4 = 5. Before Create the result is 0.
int CListFilePane::GetRunOutputOptions() const
{
    int bits = 0;
    for (int i = 0; i < 3; ++i) {
        if (checks_[i] != nullptr && checks_[i]->GetCheck() == 1)
            bits |= 1 << i;
    }
    return bits;
}

// Takes the same bits as GetRunOutputOptions returns: 5 checks List and File and unchecks H/W.
// Before Create the call has no effect.
void CListFilePane::SetRunOutputOptions(int bits)
{
    for (int i = 0; i < 3; ++i) {
        if (checks_[i] != nullptr)
            checks_[i]->SetCheck((bits >> i) & 1, true);
    }
}

void CListFilePane::onCommand(platform::WParam code, platform::LParam)
{
    if (code != CmdListSelection)
        return;
    // The notice's own parameter is not used; the line is read back from the list. A line that
    // does not start with two hexadecimal numbers, such as plain text, sends no help request to
    // the owner.
    if (const auto line = firstSelected(list_)) {
        if (const auto help = OutputLineHelp(*line))
            SendPaneCommand(ownerWindow(), CmdRegisterHelp, *help);
    }
}

CDefinedRegPane::CDefinedRegPane() = default;

bool CDefinedRegPane::Create(QWidget* parent)
{
    if (!CreatePane(parent))
        return false;
    header_ = makeButton(this, HeaderId, "Defined Register", false);
    list_ = makeList(this, 0x000000, 0xBEFFCD);  // black, RGB(205, 255, 190)
    return true;
}

void CDefinedRegPane::resizeEvent(QResizeEvent* event)
{
    ScriptPane::resizeEvent(event);
    // A resize can come before Create has made the widgets. The header is made before the list, so
    // this one test covers both.
    if (list_ == nullptr)
        return;
    header_->setGeometry(0, 0, width(), 24);
    list_->setGeometry(0, 24, width(), std::max(0, height() - 24));
}

void CDefinedRegPane::Clear()
{
    if (list_ != nullptr)
        list_->clear();
}

// The old rows are cleared first, so filling again does not double them. Row i shows entry i as it
// was formatted now; later changes to the table appear only after another Fill.
void CDefinedRegPane::Fill(const CVariableTable& table)
{
    Clear();
    table_ = &table;
    if (list_ == nullptr)
        return;
    for (int i = 0; i < table.GetCount(); ++i)
        list_->addItem(QString::fromStdString(table.FormatEntry(i)));
}

void CDefinedRegPane::onCommand(platform::WParam code, platform::LParam)
{
    if (code != CmdListSelection)
        return;
    // Works as in the output pane, but the request carries just the number at the start of the
    // line.
    if (const auto line = firstSelected(list_)) {
        if (const auto help = VariableLineHelp(*line))
            SendPaneCommand(ownerWindow(), CmdRegisterHelp, *help);
    }
}

}  // namespace quillet
