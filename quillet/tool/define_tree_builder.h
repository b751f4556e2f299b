// What the definition trees show: the kind preparation and the depth-first placement of entries.
#pragma once

#include <string>
#include <vector>

#include "quillet/define_table.h"

namespace quillet {

// One item to insert, in insertion order; parent is the index of an earlier item, -1 for the root.
struct DefineTreeItem {
    enum Type { Group, CheckBox, RadioButton };
    Type type = Group;
    std::string text;
    int parent = -1;
    bool checked = false;
    int serial = 0;  // the entry's serial, the item's data
    bool expand = false;
};

enum class DefineTreeStyle {
    All,     // Major Def, every entry
    Public,  // Major Def, entries of visibility 1 only
    Sub,     // Sub Define: groups and check boxes, groups expanded
};

class DefineTreeBuilder {
public:
    // The walk holds at most this many open levels; deeper entries are not placed.
    static constexpr int MaxOpenLevels = 4096;

    // Orphans to the top level, flags to check boxes or radio buttons, placed marks cleared.
    static void PrepareKinds(CDefineTable& table);
    // Orphans to the top level, kinds unchanged.
    static void ReparentOrphans(CDefineTable& table);
    // Places the entries depth-first in table order. Entries whose parents form a cycle (so none of
    // them reaches the top level) are placed too: the first of each such chain goes to the root.
    static std::vector<DefineTreeItem> Fill(CDefineTable& table, DefineTreeStyle style);
};

}  // namespace quillet
