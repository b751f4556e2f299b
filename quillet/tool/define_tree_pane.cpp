// The two definition tree panes.
#include "quillet/tool/define_tree_pane.h"

#include <unordered_map>

#include <QResizeEvent>

#include "quillet/tool/main_button_bar.h"
#include "quillet/tool/script_tool_dlg.h"
#include "quillet/tool/tree_options_ctrl.h"
#include "tessel/ui/control_notice.h"
#include "tessel/ui/shaded_button.h"

namespace quillet {

namespace {

constexpr std::uint32_t SendColour = 0x461414;    // RGB(20, 20, 70)
constexpr int TreeImageList = 12001;

// The id is stored as the object name, from which the click handler of CDefineTreePane reads it
// back as a number.
tessel::CShadedButton* makeButton(QWidget* parent, int id, const char* caption, const QRect& rect,
                                  std::uint32_t colour, bool checkBox)
{
    auto* button = new tessel::CShadedButton(parent);
    button->setObjectName(QString::number(id));
    button->setText(caption);
    button->setGeometry(rect);
    button->setFont(PaneFont());
    if (checkBox)
        button->PreSubclassWindow(0x3);  // automatic check box
    button->SetShading(4, 8, 10, 0, colour);
    return button;
}

// The size is only a placeholder until the pane's resizeEvent lays the tree out. Notices go to the
// pane by default; a pane that does not want them resets the notify window afterwards.
CTreeOptionsCtrl* makeTree(ScriptPane* pane, bool linesAtRoot)
{
    auto* tree = new CTreeOptionsCtrl(pane);
    tree->setObjectName("0");
    tree->setGeometry(0, 0, 100, 100);
    tree->setRootIsDecorated(linesAtRoot);
    tree->SetImageList(tessel::resourceImage(TreeImageList), QColor(255, 0, 255));
    tree->SetNotifyWindow(pane->messageHandle());
    tree->show();
    return tree;
}

}  // namespace

// Rebuilds the control from scratch, so ticks not yet collected into the table are lost. The
// vector of made nodes runs parallel to the items: a parent index is looked up in it, which works
// because a parent always comes before its children.
void FillTreeControl(CTreeOptionsCtrl& tree, const std::vector<DefineTreeItem>& items)
{
    tree.DeleteAllItems();
    std::vector<QTreeWidgetItem*> made;
    made.reserve(items.size());
    for (const DefineTreeItem& item : items) {
        QTreeWidgetItem* parent = item.parent >= 0 ? made[static_cast<std::size_t>(item.parent)] : nullptr;
        const QString text = QString::fromStdString(item.text);
        QTreeWidgetItem* node = nullptr;
        switch (item.type) {
        case DefineTreeItem::Group:
            node = tree.InsertGroup(text, DefineTreeGroupImage, parent);
            break;
        case DefineTreeItem::CheckBox:
            node = tree.InsertCheckBox(text, parent, item.checked);
            break;
        case DefineTreeItem::RadioButton:
            node = tree.InsertRadioButton(text, parent, item.checked);
            break;
        }
        // The serial is the only link from a node back to its table entry; CollectChecks depends
        // on it.
        tree.SetItemData(node, item.serial);
        made.push_back(node);
    }
    // A second pass, so that a group is opened once its children are in place.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].expand)
            made[i]->setExpanded(true);
    }
}

CDefineTreePane::CDefineTreePane() = default;
CDefineTreePane::~CDefineTreePane() = default;

// Mode 2 is the "Send" layout, with the tree above one large button and the bar, All and Pub
// hidden but still created. Other modes show them beside a "Major Def" header. filter_ is 1 when
// every entry is listed and 0 for public ones only.
bool CDefineTreePane::Create(QWidget* parent, CScriptToolDlg* dialog, int mode)
{
    mode_ = mode;
    dialog_ = dialog;
    if (!CreatePane(parent))
        return false;
    buttonBar_ = new CMainButtonBar(this, dialog);
    tree_ = makeTree(this, true);
    all_ = makeButton(this, AllId, "All", QRect(0, 0, 56, 24), ButtonColour, true);
    pub_ = makeButton(this, PubId, "Pub", QRect(0, 0, 56, 24), ButtonColour, true);
    for (tessel::CShadedButton* b : {all_, pub_})
        b->SetIconResource(160, 161);
    all_->SetCheck(1);
    pub_->OffsetColor(0, 30);
    if (mode_ == 2) {
        header_ = makeButton(this, HeaderId, "Send", QRect(0, 0, 1200, 40), SendColour, false);
        for (QWidget* w : {static_cast<QWidget*>(buttonBar_), static_cast<QWidget*>(all_), static_cast<QWidget*>(pub_)})
            w->hide();
        filter_ = 0;
    } else {
        header_ = makeButton(this, HeaderId, "Major Def", QRect(0, 0, 600, 24), ButtonColour, false);
        filter_ = 1;
    }
    // One handler serves all three buttons and tells them apart by the id in the object name.
    for (tessel::CShadedButton* b : {header_, all_, pub_})
        connect(b, &QPushButton::clicked, this, [this, b] { onButton(b->objectName().toInt()); });
    return true;
}

void CDefineTreePane::resizeEvent(QResizeEvent* event)
{
    ScriptPane::resizeEvent(event);
    // A resize may come before Create has made the controls; there is nothing to lay out then.
    if (tree_ == nullptr || pub_ == nullptr)
        return;
    const int w = width();
    const int h = height();
    if (mode_ == 2) {
        // The clamp keeps the tree's height from going negative: a pane 30 high gives the tree 0.
        tree_->setGeometry(0, 0, w, std::max(0, h - 40));
        header_->setGeometry(0, h - 40, w, 40);
        return;
    }
    // The bar stands upright at the left edge, so its "height" is used as a width here. All and
    // Pub take 56 each, which is why the header starts at bar + 112: with a bar of 50 and a pane
    // 600 wide it starts at 162 and is 438 wide.
    const int bar = CMainButtonBar::GetButtonBarHeight();
    buttonBar_->setGeometry(0, 0, bar, h);
    all_->setGeometry(bar, 0, 56, 24);
    pub_->setGeometry(bar + 56, 0, 56, 24);
    header_->setGeometry(bar + 112, 0, std::max(0, w - bar - 112), 24);
    tree_->setGeometry(bar, 24, std::max(0, w - bar), std::max(0, h - 24));
}

void CDefineTreePane::onButton(int id)
{
    switch (id) {
    case PubId:
        if (filter_ == 1) {
            filter_ = 0;
            all_->SetCheck(0);
            pub_->SetCheck(1);
            // No table is known before the first show; the click then changes just the filter and
            // the ticks.
            if (table_ != nullptr)
                ShowPublic(*table_);
        }
        break;
    case AllId:
        if (filter_ != 1) {
            filter_ = 1;
            all_->SetCheck(1);
            pub_->SetCheck(0);
            if (table_ != nullptr)
                ShowAll(*table_);
        }
        break;
    case HeaderId:
        if (dialog_ != nullptr)
            dialog_->Run(0);
        break;
    default:
        break;
    }
}

// Keeps a pointer to the table for later clicks and ticks, so the table must outlive its use here.
// Kinds are prepared before the fill because they decide the item types: two flags under one
// parent become radio buttons, a lone one a check box. Hidden entries count as siblings too, so
// the Pub view does not change a flag's type.
void CDefineTreePane::show(CDefineTable& table, DefineTreeStyle style)
{
    table_ = &table;
    DefineTreeBuilder::PrepareKinds(table);
    if (tree_ != nullptr)
        FillTreeControl(*tree_, DefineTreeBuilder::Fill(table, style));
}

void CDefineTreePane::ShowAll(CDefineTable& table)
{
    show(table, DefineTreeStyle::All);
}

// A public entry below a parent that is not public is left out as well, since the walk reaches
// children only through placed parents.
void CDefineTreePane::ShowPublic(CDefineTable& table)
{
    show(table, DefineTreeStyle::Public);
}

// Copies the ticks of the tree into the table, matching by serial. Entries the tree does not show,
// such as those left out by Pub, keep their enabled value.
void CDefineTreePane::CollectChecks()
{
    if (tree_ == nullptr || table_ == nullptr)
        return;
    std::unordered_map<std::intptr_t, int> entryOfSerial;  // the first entry of each serial
    for (int i = 0; i < table_->GetCount(); ++i)
        entryOfSerial.emplace(table_->GetSerial(i), i);
    tree_->Restart();
    while (QTreeWidgetItem* item = tree_->NextItem()) {
        const int state = tree_->GetCheckState(item);
        // Only 0 and 1 are tick states to store; an item with any other state leaves its entry
        // untouched.
        if (state != 0 && state != 1)
            continue;
        const auto found = entryOfSerial.find(tree_->GetItemData(item));
        if (found != entryOfSerial.end())
            table_->SetEnabled(found->second, state);
    }
}

void CDefineTreePane::onTreeItemNotify(platform::LParam)
{
    if (ownerWindow() == 0)
        return;
    // The table is brought up to date before the owner is told, so the owner can read the new
    // ticks from it.
    CollectChecks();
    platform::sendMessage(ownerWindow(), TreeItemNotify, 0, 0);
}

CSubDefinePane::CSubDefinePane() = default;

// Unlike the other pane, it connects no click handler to its header.
bool CSubDefinePane::Create(QWidget* parent)
{
    if (!CreatePane(parent))
        return false;
    tree_ = makeTree(this, false);
    tree_->SetNotifyWindow(0);  // ticks here change only what the tree shows
    header_ = makeButton(this, HeaderId, "Sub Define", QRect(0, 0, 500, 16), ButtonColour, false);
    return true;
}

void CSubDefinePane::resizeEvent(QResizeEvent* event)
{
    ScriptPane::resizeEvent(event);
    if (tree_ == nullptr || header_ == nullptr)
        return;
    header_->setGeometry(0, 0, width(), 16);
    tree_->setGeometry(0, 16, width(), std::max(0, height() - 16));
}

// An entry whose parent id matches no other entry would never be reached from the top level, so
// orphans are moved there first. Kinds need no preparation: the Sub style turns everything but a
// DefineGroup into a check box.
void CSubDefinePane::Fill(CDefineTable& table)
{
    table_ = &table;
    DefineTreeBuilder::ReparentOrphans(table);
    if (tree_ != nullptr)
        FillTreeControl(*tree_, DefineTreeBuilder::Fill(table, DefineTreeStyle::Sub));
}

}  // namespace quillet
