// The definition tree builder against a plain reference that searches the whole table for every
// question, on generated tables full of duplicate ids, orphans, cycles, multi groups and hidden
// entries: the same kinds, parents, marks and items in the same order.
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "quillet/tool/define_tree_builder.h"

namespace quillet {
namespace {

namespace reference {

// Builds definition trees in the simplest way, by scanning the table, and holds the real builder
// to the same result. The reference first prepares parents and kinds, then Walk places entries
// depth first and marks each one in the table as placed. Random tables go through fixed sequences
// of preparation and fill, with one copy for the builder and one for the reference. Both copies
// keep their changes from pass to pass, so what an earlier pass wrote is part of the input of the
// next. Tables and items are compared as lines of text after each step.
bool hasOtherWithId(const CDefineTable& table, int index, int id)
{
    for (int i = 0; i < table.GetCount(); ++i) {
        if (i != index && table.GetId(i) == id)
            return true;
    }
    return false;
}

// An entry that names itself as parent is an orphan too, unless another entry has the same id.
// Only parents are written, never ids, so the order of the entries does not matter here.
void reparentOrphans(CDefineTable& table)
{
    for (int i = 0; i < table.GetCount(); ++i) {
        const int parent = table.GetParentId(i);
        if (parent != 0 && !hasOtherWithId(table, i, parent))
            table.SetParentId(i, 0);
    }
}

void prepareKinds(CDefineTable& table)
{
    // This has to come first: a flag whose parent is missing then counts as a top-level one and
    // becomes a check item, not a choice item.
    reparentOrphans(table);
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
        // Plain groups do not count as siblings, so one flag beside a group stays a check item.
        // Flags already changed by this loop still count, because only the kind DefineGroup is
        // left out.
        for (int j = 0; j < count && !sibling; ++j)
            sibling = j != i && table.GetParentId(j) == parent && table.GetKind(j) != DefineGroup;
        table.SetKind(i, sibling ? DefineChoiceItem : DefineCheckItem);
    }
    // Children of a multi group lose whatever kind they had, groups included. The table order
    // matters: a multi group inside another one that stands earlier is a check item by the time
    // its turn comes, and its own children are then left as they are. A multi group with id 0
    // takes in the top-level entries, whose parent is 0.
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

// The order of the tests decides. A plain group is a group in each style, and Sub makes a check
// box of everything else. In the other styles a multi group is shown as a group at the root but as
// a check box further down. A flag whose kind was not prepared also becomes a group at the root.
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

// One walk over one table. It writes the placed marks into the caller's table and hands its items
// away at the end of run(), so each fill needs a new object.
class Walk {
public:
    Walk(CDefineTable& table, DefineTreeStyle style) : table_(table), style_(style) {}

    std::vector<DefineTreeItem> run()
    {
        // The marks of an earlier fill would make nextChild() pass over those entries.
        for (int i = 0; i < table_.GetCount(); ++i)
            table_.SetPlaced(i, 0);
        for (int i = 0; i < table_.GetCount(); ++i) {
            if (table_.GetParentId(i) == 0 && shown(i))
                placeTree(i);
        }
        // Entries on a cycle have no root above them, so the first one in table order that is
        // still unplaced serves as the root. Entries that merely hang below a cycle are not
        // started here; they come in as children of its members. What is missing because of a
        // hidden parent or the depth limit stays missing.
        for (int i = 0; i < table_.GetCount(); ++i) {
            if (table_.GetPlaced(i) == 0 && shown(i) && onCycle(i))
                placeTree(i);
        }
        return std::move(items_);
    }

private:
    // Only the Public style hides entries, and it looks at the entry's own visibility. A public
    // entry under a hidden group is left out because the walk never reaches it.
    bool shown(int index) const { return style_ != DefineTreeStyle::Public || table_.GetVisibility(index) == 1; }

    int insert(int index, int parentItem)
    {
        DefineTreeItem item;
        // The root is judged by the item's place in the tree and not by the parent id, so the
        // entry that opens a cycle is treated as a root as well.
        item.type = itemType(table_.GetKind(index), parentItem < 0, style_);
        item.text = table_.GetName(index);
        item.parent = parentItem;
        item.checked = item.type != DefineTreeItem::Group && table_.GetEnabled(index) != 0;
        item.serial = table_.GetSerial(index);
        item.expand = style_ == DefineTreeStyle::Sub && table_.GetKind(index) == DefineGroup;
        items_.push_back(std::move(item));
        // The mark is set before the children are looked for, which ends the walk around a cycle
        // when it comes back to this entry.
        table_.SetPlaced(index, 1);
        return static_cast<int>(items_.size()) - 1;
    }

    // The search starts at the top each time, and the placed marks alone move it on to the next
    // child. Parent 0 means top level, so an entry with id 0 never gets children. With duplicate
    // ids the entry that is visited first takes the children.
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
        // Each pair holds the position in the table and the position in the item list; the first
        // finds children, the second becomes their parent.
        std::vector<std::pair<int, int>> stack{{root, insert(root, -1)}};
        while (!stack.empty()) {
            // With MaxOpenLevels entries open, the last one is closed without its children. The
            // walk then goes on with siblings higher up, so the limit cuts depth and not width.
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

    bool onCycle(int index)
    {
        // The map is built at the first question and kept, which holds because the walk changes
        // marks but no ids.
        if (ids_.empty()) {
            for (int i = 0; i < table_.GetCount(); ++i)
                ids_.emplace(table_.GetId(i), i);  // the first entry of an id is its parent
        }
        int at = index;
        // A chain can run into a cycle that does not contain the starting entry and would then go
        // round forever. More steps than there are entries prove that the start will not come up
        // again.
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

}  // namespace reference

// Everything the builder may write into a table, entry by entry, and the items, line by line.
std::vector<std::string> describe(const CDefineTable& table)
{
    std::vector<std::string> lines;
    for (int i = 0; i < table.GetCount(); ++i) {
        lines.push_back(table.GetName(i) + " parent " + std::to_string(table.GetParentId(i)) + " kind " +
                        std::to_string(table.GetKind(i)) + " placed " + std::to_string(table.GetPlaced(i)));
    }
    return lines;
}

std::vector<std::string> describe(const std::vector<DefineTreeItem>& items)
{
    std::vector<std::string> lines;
    for (const DefineTreeItem& item : items) {
        lines.push_back(item.text + " type " + std::to_string(item.type) + " under " + std::to_string(item.parent) +
                        (item.checked ? " ticked" : "") + " serial " + std::to_string(item.serial) +
                        (item.expand ? " open" : ""));
    }
    return lines;
}

// Ids and parent ids from a small range, so that ids repeat, parents name missing ids (orphans), chains
// loop back (cycles) and entries name themselves; 0 as an id too. Marks and kinds of earlier
// preparations are left in, as a table shown a second time has them.
CDefineTable randomTable(std::mt19937& random)
{
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    CDefineTable table(1);
    // An empty table is among the cases.
    const int count = pick(0, 40);
    for (int i = 0; i < count; ++i) {
        const int id = pick(0, 12);
        // A quarter of the entries are top level. The ids end at 12, so the parents 13 and 14
        // never exist and always make orphans.
        const int parent = pick(0, 3) == 0 ? 0 : pick(1, 14);
        const bool enabled = pick(0, 1) == 1;
        const std::string number = std::to_string(i);
        // The number keeps the names different, so no entry is refused as a duplicate and the last
        // position is the one just added.
        const std::string name = "E" + number;
        switch (pick(0, 5)) {
        case 0:
            table.AddGroup(parent, id, enabled, name);
            break;
        case 1:
            table.AddMultiGroup(parent, id, enabled, name);
            break;
        default:
            table.AddDefine(parent, id, enabled, name);
            break;
        }
        const int at = table.GetCount() - 1;
        if (pick(0, 3) == 0)
            table.SetVisibility(at, pick(1, 2));
        if (pick(0, 9) == 0)
            table.SetKind(at, pick(0, 1) == 0 ? DefineCheckItem : DefineChoiceItem);
        table.SetPlaced(at, pick(0, 1));
    }
    return table;
}

enum class Preparation { None, Orphans, Kinds };

struct Pass {
    Preparation preparation;
    DefineTreeStyle style;
};

// What a table goes through in the tool, each sequence on a copy of its own: the Major Def pane shows
// All, Pub and All again; the Sub Define pane fills its table twice; and a fill with nothing prepared,
// orphans still in.
const std::vector<std::vector<Pass>> sequences = {
    {{Preparation::Kinds, DefineTreeStyle::All},
     {Preparation::Kinds, DefineTreeStyle::Public},
     {Preparation::Kinds, DefineTreeStyle::All}},
    {{Preparation::Orphans, DefineTreeStyle::Sub}, {Preparation::Orphans, DefineTreeStyle::Sub}},
    {{Preparation::None, DefineTreeStyle::All},
     {Preparation::None, DefineTreeStyle::Public},
     {Preparation::None, DefineTreeStyle::Sub}},
};

void expectSameAsReference(const CDefineTable& original, const std::string& what)
{
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        // Both copies last for the whole sequence: the second pass sees the kinds, parents and
        // marks that the first one left.
        CDefineTable ours = original;
        CDefineTable theirs = original;
        for (std::size_t p = 0; p < sequences[s].size(); ++p) {
            const Pass& pass = sequences[s][p];
            const std::string step = what + ", sequence " + std::to_string(s) + ", pass " + std::to_string(p);
            if (pass.preparation == Preparation::Orphans) {
                DefineTreeBuilder::ReparentOrphans(ours);
                reference::reparentOrphans(theirs);
            } else if (pass.preparation == Preparation::Kinds) {
                DefineTreeBuilder::PrepareKinds(ours);
                reference::prepareKinds(theirs);
            }
            // Comparing before the fill tells a fault in the preparation from one in the
            // placement.
            ASSERT_EQ(describe(ours), describe(theirs)) << step;
            const auto ourItems = DefineTreeBuilder::Fill(ours, pass.style);
            const auto theirItems = reference::Walk(theirs, pass.style).run();
            ASSERT_EQ(describe(ourItems), describe(theirItems)) << step;
            ASSERT_EQ(describe(ours), describe(theirs)) << step << ", marks after the fill";
        }
    }
}

TEST(DefineTreeEquivalence, GeneratedTablesBuildAsTheReferenceDoes)
{
    // The fixed seed repeats the same tables on each run with the same standard library; how the
    // distribution maps numbers to a range may differ between libraries.
    std::mt19937 random(20261215);
    for (int round = 0; round < 3000; ++round) {
        const CDefineTable table = randomTable(random);
        const std::string number = std::to_string(round);
        expectSameAsReference(table, "table " + number);
        // A failed ASSERT leaves only the function it stands in, so without this check the
        // remaining tables would still run and bury the first difference.
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
}  // namespace quillet
