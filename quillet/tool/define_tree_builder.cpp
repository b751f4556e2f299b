// What the definition trees show: the kind preparation and the depth-first placement of entries.
#include "quillet/tool/define_tree_builder.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillet {

namespace {

// The entries under one parent id in table order, and where the walk's search for the next unplaced
// one resumes: entries before it are placed or hidden for good, so each is passed over once.
struct Children {
    std::vector<int> entries;
    std::size_t next = 0;
};

std::unordered_map<int, Children> childrenByParent(const CDefineTable& table)
{
    std::unordered_map<int, Children> children;
    for (int i = 0; i < table.GetCount(); ++i)
        children[table.GetParentId(i)].entries.push_back(i);
    return children;
}

// Which entries come back to themselves when following their parents, each parent id standing for
// the first entry of that id. Every chain is followed once: a chain that runs into the path it is on
// has found a cycle.
std::vector<char> entriesOnCycles(const CDefineTable& table)
{
    const int count = table.GetCount();
    std::unordered_map<int, int> first;
    for (int i = 0; i < count; ++i)
        first.emplace(table.GetId(i), i);
    const auto up = [&](int index) {
        const int parent = table.GetParentId(index);
        const auto found = parent == 0 ? first.end() : first.find(parent);
        return found == first.end() ? -1 : found->second;
    };
    enum : char { Unseen, OnPath, Done };
    std::vector<char> state(static_cast<std::size_t>(count), Unseen);
    std::vector<char> onCycle(static_cast<std::size_t>(count), 0);
    std::vector<int> path;
    for (int start = 0; start < count; ++start) {
        int at = start;
        while (at >= 0 && state[static_cast<std::size_t>(at)] == Unseen) {
            state[static_cast<std::size_t>(at)] = OnPath;
            path.push_back(at);
            at = up(at);
        }
        if (at >= 0 && state[static_cast<std::size_t>(at)] == OnPath) {
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                onCycle[static_cast<std::size_t>(*it)] = 1;
                if (*it == at)
                    break;
            }
        }
        for (const int i : path)
            state[static_cast<std::size_t>(i)] = Done;
        path.clear();
    }
    return onCycle;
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
        children_ = childrenByParent(table_);
        items_.reserve(static_cast<std::size_t>(table_.GetCount()));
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
    struct Open {
        int entry;
        int item;
        Children* children;  // nullptr when nothing names the entry's id as its parent
    };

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

    Open open(int index, int parentItem)
    {
        const int id = table_.GetId(index);
        const auto found = id == 0 ? children_.end() : children_.find(id);  // parent id 0 is the top level
        return {index, insert(index, parentItem), found == children_.end() ? nullptr : &found->second};
    }

    // The first unplaced, shown entry under the open entry's id, in table order.
    int nextChild(const Open& parent)
    {
        Children* children = parent.children;
        if (children == nullptr)
            return -1;
        for (; children->next < children->entries.size(); ++children->next) {
            const int i = children->entries[children->next];
            if (table_.GetPlaced(i) == 0 && shown(i))
                return i;
        }
        return -1;
    }

    void placeTree(int root)
    {
        std::vector<Open> stack{open(root, -1)};
        while (!stack.empty()) {
            const int child =
                static_cast<int>(stack.size()) < DefineTreeBuilder::MaxOpenLevels ? nextChild(stack.back()) : -1;
            if (child < 0) {
                stack.pop_back();
                continue;
            }
            stack.push_back(open(child, stack.back().item));
        }
    }

    bool onCycle(int index)
    {
        if (onCycle_.empty())
            onCycle_ = entriesOnCycles(table_);
        return onCycle_[static_cast<std::size_t>(index)] != 0;
    }

    CDefineTable& table_;
    DefineTreeStyle style_;
    std::vector<DefineTreeItem> items_;
    std::unordered_map<int, Children> children_;
    std::vector<char> onCycle_;
};

}  // namespace

void DefineTreeBuilder::ReparentOrphans(CDefineTable& table)
{
    std::unordered_map<int, int> withId;
    for (int i = 0; i < table.GetCount(); ++i)
        ++withId[table.GetId(i)];
    for (int i = 0; i < table.GetCount(); ++i) {
        const int parent = table.GetParentId(i);
        if (parent == 0)
            continue;
        const auto found = withId.find(parent);
        const int others = (found == withId.end() ? 0 : found->second) - (table.GetId(i) == parent ? 1 : 0);
        if (others == 0)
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
    // A flag beside another non-group entry is one of a choice. Flags only turn into other non-group
    // kinds here, so the counts hold throughout.
    std::unordered_map<int, int> nonGroups;
    for (int i = 0; i < count; ++i) {
        if (table.GetKind(i) != DefineGroup)
            ++nonGroups[table.GetParentId(i)];
    }
    for (int i = 0; i < count; ++i) {
        const int parent = table.GetParentId(i);
        if (parent == 0 || table.GetKind(i) != DefineFlag)
            continue;
        table.SetKind(i, nonGroups[parent] > 1 ? DefineChoiceItem : DefineCheckItem);
    }
    // Every entry under a multi group's id becomes a check box, the multi group itself excepted. So
    // the first multi group of an id sets all but itself, and a second one of that id only adds the
    // first; a multi group turned into a check box before its turn sets nothing.
    const std::unordered_map<int, Children> children = childrenByParent(table);
    std::unordered_map<int, int> spared;  // id -> the multi group its first sweep left out, -1 after a second
    for (int i = 0; i < count; ++i) {
        if (table.GetKind(i) != DefineMultiGroup)
            continue;
        const int id = table.GetId(i);
        const auto [at, first] = spared.try_emplace(id, i);
        if (first) {
            const auto found = children.find(id);
            if (found == children.end())
                continue;
            for (const int j : found->second.entries) {
                if (j != i)
                    table.SetKind(j, DefineCheckItem);
            }
        } else if (at->second >= 0) {
            if (table.GetParentId(at->second) == id)
                table.SetKind(at->second, DefineCheckItem);
            at->second = -1;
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
