// What the definition trees show: the kind preparation and the depth-first placement of entries.
#include "quillet/tool/define_tree_builder.h"

#include <unordered_map>
#include <utility>

namespace quillet {

namespace {

bool hasOtherWithId(const CDefineTable& table, int index, int id)
{
    for (int i = 0; i < table.GetCount(); ++i) {
        if (i != index && table.GetId(i) == id)
            return true;
    }
    return false;
}

DefineTreeItem::Type itemType(int kind, bool atRoot, DefineTreeStyle style)
{
    if (kind == DefineGroup)
        return DefineTreeItem::Group;
    if (style == DefineTreeStyle::Sub)
        return DefineTreeItem::CheckBox;
    if (kind == DefineChoiceItem)
        return DefineTreeItem::RadioButton;
    if (atRoot && kind != DefineCheckItem)
        return DefineTreeItem::Group;
    return DefineTreeItem::CheckBox;
}

class Walk {
public:
    Walk(CDefineTable& table, DefineTreeStyle style) : table_(table), style_(style) {}

    std::vector<DefineTreeItem> run()
    {
        for (int i = 0; i < table_.GetCount(); ++i)
            table_.SetPlaced(i, 0);
        for (int i = 0; i < table_.GetCount(); ++i) {
            if (table_.GetParentId(i) == 0 && shown(i))
                placeTree(i);
        }
        // A chain of parents that never reaches the top level would leave its entries unplaced.
        for (int i = 0; i < table_.GetCount(); ++i) {
            if (table_.GetPlaced(i) == 0 && shown(i) && onCycle(i))
                placeTree(i);
        }
        return std::move(items_);
    }

private:
    bool shown(int index) const { return style_ != DefineTreeStyle::Public || table_.GetVisibility(index) == 1; }

    int insert(int index, int parentItem)
    {
        DefineTreeItem item;
        item.type = itemType(table_.GetKind(index), parentItem < 0, style_);
        item.text = table_.GetName(index);
        item.parent = parentItem;
        item.checked = item.type != DefineTreeItem::Group && table_.GetEnabled(index) != 0;
        item.serial = table_.GetSerial(index);
        item.expand = style_ == DefineTreeStyle::Sub && table_.GetKind(index) == DefineGroup;
        items_.push_back(std::move(item));
        table_.SetPlaced(index, 1);
        return static_cast<int>(items_.size()) - 1;
    }

    int nextChild(int parentIndex) const
    {
        const int id = table_.GetId(parentIndex);
        for (int i = 0; i < table_.GetCount(); ++i) {
            const int parent = table_.GetParentId(i);
            if (parent != 0 && parent == id && table_.GetPlaced(i) == 0 && shown(i))
                return i;
        }
        return -1;
    }

    void placeTree(int root)
    {
        std::vector<std::pair<int, int>> stack{{root, insert(root, -1)}};  // entry, its item
        while (!stack.empty()) {
            const int child = static_cast<int>(stack.size()) < DefineTreeBuilder::MaxOpenLevels
                                  ? nextChild(stack.back().first)
                                  : -1;
            if (child < 0) {
                stack.pop_back();
                continue;
            }
            stack.emplace_back(child, insert(child, stack.back().second));
        }
    }

    // Whether following the parents from the entry comes back to it.
    bool onCycle(int index)
    {
        if (ids_.empty()) {
            for (int i = 0; i < table_.GetCount(); ++i)
                ids_.emplace(table_.GetId(i), i);  // the first entry of an id is its parent
        }
        int at = index;
        for (int steps = 0; steps <= table_.GetCount(); ++steps) {
            const int parent = table_.GetParentId(at);
            if (parent == 0)
                return false;
            const auto found = ids_.find(parent);
            if (found == ids_.end())
                return false;
            at = found->second;
            if (at == index)
                return true;
        }
        return false;
    }

    CDefineTable& table_;
    DefineTreeStyle style_;
    std::vector<DefineTreeItem> items_;
    std::unordered_map<int, int> ids_;
};

}  // namespace

void DefineTreeBuilder::ReparentOrphans(CDefineTable& table)
{
    for (int i = 0; i < table.GetCount(); ++i) {
        const int parent = table.GetParentId(i);
        if (parent != 0 && !hasOtherWithId(table, i, parent))
            table.SetParentId(i, 0);
    }
}

void DefineTreeBuilder::PrepareKinds(CDefineTable& table)
{
    ReparentOrphans(table);
    const int count = table.GetCount();
    for (int i = 0; i < count; ++i) {
        if (table.GetParentId(i) == 0 && table.GetKind(i) == DefineFlag)
            table.SetKind(i, DefineCheckItem);
    }
    for (int i = 0; i < count; ++i) {
        const int parent = table.GetParentId(i);
        if (parent == 0 || table.GetKind(i) != DefineFlag)
            continue;
        bool sibling = false;
        for (int j = 0; j < count && !sibling; ++j)
            sibling = j != i && table.GetParentId(j) == parent && table.GetKind(j) != DefineGroup;
        table.SetKind(i, sibling ? DefineChoiceItem : DefineCheckItem);
    }
    for (int i = 0; i < count; ++i) {
        if (table.GetKind(i) != DefineMultiGroup)
            continue;
        for (int j = 0; j < count; ++j) {
            if (j != i && table.GetParentId(j) == table.GetId(i))
                table.SetKind(j, DefineCheckItem);
        }
    }
    for (int i = 0; i < count; ++i)
        table.SetPlaced(i, 0);
}

std::vector<DefineTreeItem> DefineTreeBuilder::Fill(CDefineTable& table, DefineTreeStyle style)
{
    return Walk(table, style).run();
}

}  // namespace quillet
