// What the definition trees show: kinds prepared from the table, the depth-first placement with the
// All, Public and Sub styles, orphans and parent cycles.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quillet/tool/define_tree_builder.h"

namespace quillet {
namespace {

// Describes a table entry in one short line, so that a whole definition table and the tree
// expected from it can be written side by side. makeTable() turns the rows into a table, fill()
// prepares it in the way its style needs and runs the builder, and render() writes the items as
// indented text for the comparison. The tests at the end call the builder directly to look at what
// the text does not show: kinds and marks in the table, serials and the depth limit.
struct Row {
    int kind;  // DefineFlag, DefineGroup or DefineMultiGroup
    int parent;
    int id;
    bool enabled;
    const char* name;
    int visibility = 0;  // 0 keeps what the table gives
};

CDefineTable makeTable(const std::vector<Row>& rows)
{
    // Mode 1 takes entries while no condition is open, so row i becomes entry i, provided that no
    // ticked flag name comes twice.
    CDefineTable table(1);
    for (const Row& r : rows) {
        if (r.kind == DefineGroup)
            table.AddGroup(r.parent, r.id, r.enabled, r.name);
        else if (r.kind == DefineMultiGroup)
            table.AddMultiGroup(r.parent, r.id, r.enabled, r.name);
        else
            table.AddDefine(r.parent, r.id, r.enabled, r.name);
        // A flag's visibility depends on whether it has a parent, so a row gives its own value
        // only where a case needs another one. It is set after the add, when the new entry is the
        // last one.
        if (r.visibility != 0)
            table.SetVisibility(table.GetCount() - 1, r.visibility);
    }
    return table;
}

// One line per item: indentation by depth, G group, C check box, R radio button, +/- ticked.
std::vector<std::string> render(const std::vector<DefineTreeItem>& items)
{
    std::vector<int> depth;
    std::vector<std::string> lines;
    for (const DefineTreeItem& item : items) {
        // This relies on each parent coming before its children in the list, since its depth is
        // looked up here. An item under a parent of depth 1 gets depth 2 and four spaces.
        const int d = item.parent < 0 ? 0 : depth[static_cast<std::size_t>(item.parent)] + 1;
        depth.push_back(d);
        std::string line(static_cast<std::size_t>(2 * d), ' ');
        line += item.type == DefineTreeItem::Group ? "G" : item.type == DefineTreeItem::CheckBox ? "C" : "R";
        // Groups have no tick, so they get no sign.
        if (item.type != DefineTreeItem::Group)
            line += item.checked ? "+" : "-";
        line += item.text;
        if (item.expand)
            line += " (open)";
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> fill(const std::vector<Row>& rows, DefineTreeStyle style)
{
    CDefineTable table = makeTable(rows);
    // The Sub style needs only the orphans moved to the top, as its items are check boxes whatever
    // kind of flag they are. The other styles need the kinds, and PrepareKinds moves the orphans
    // as well.
    if (style == DefineTreeStyle::Sub)
        DefineTreeBuilder::ReparentOrphans(table);
    else
        DefineTreeBuilder::PrepareKinds(table);
    return render(DefineTreeBuilder::Fill(table, style));
}

struct FillCase {
    const char* what;
    std::vector<Row> rows;
    DefineTreeStyle style;
    std::vector<std::string> expected;
};

// A failed case is then shown by its description and not as raw bytes.
void PrintTo(const FillCase& c, std::ostream* os)
{
    *os << c.what;
}

class DefineTreeFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(DefineTreeFill, PlacesEntries)
{
    const FillCase& c = GetParam();
    EXPECT_EQ(fill(c.rows, c.style), c.expected) << c.what;
}

// Its id is 2, so rows with parent 2 lie inside it. The name begins with a space, and with the G
// for a group it appears as "G G".
const Row groupG{DefineGroup, 0, 2, false, " G"};

// Whether a flag is a radio button depends on its siblings. X and Y share a plain group and are
// radio buttons, while "After" has only the group " Inner" beside it and stays a check box. In the
// public case P1 and P2 are visible because they have a parent, TopPrivate has none, and "Hidden"
// is lost with its private group. In the cycle cases the member that comes first in the table is
// the root: Loop1 names Loop2 as its parent, yet stands above it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefineTreeFill,
    ::testing::Values(
        FillCase{"top-level flags are check boxes ticked as enabled",
                 {{DefineFlag, 0, 2, true, "A"}, {DefineFlag, 0, 3, false, "B"}},
                 DefineTreeStyle::All,
                 {"C+A", "C-B"}},
        FillCase{"flags sharing a plain group are radio buttons",
                 {groupG, {DefineFlag, 2, 3, true, "X"}, {DefineFlag, 2, 4, false, "Y"}},
                 DefineTreeStyle::All,
                 {"G G", "  R+X", "  R-Y"}},
        FillCase{"a single flag in a plain group is a check box",
                 {groupG, {DefineFlag, 2, 3, false, "Z"}},
                 DefineTreeStyle::All,
                 {"G G", "  C-Z"}},
        FillCase{"flags of a multi group are check boxes",
                 {{DefineMultiGroup, 0, 2, false, " M"}, {DefineFlag, 2, 3, true, "X"}, {DefineFlag, 2, 4, true, "Y"}},
                 DefineTreeStyle::All,
                 {"G M", "  C+X", "  C+Y"}},
        FillCase{"an entry whose parent names no entry goes to the top level",
                 {{DefineFlag, 0, 2, true, "A"}, {DefineFlag, 77, 3, true, "Lost"}},
                 DefineTreeStyle::All,
                 {"C+A", "C+Lost"}},
        FillCase{"nested groups keep table order depth first",
                 {groupG, {DefineGroup, 2, 3, false, " Inner"}, {DefineFlag, 3, 4, true, "I"},
                  {DefineFlag, 2, 5, true, "After"}, {DefineFlag, 0, 6, false, "Top"}},
                 DefineTreeStyle::All,
                 {"G G", "  G Inner", "    C+I", "  C+After", "C-Top"}},
        FillCase{"public shows only visibility 1, not a public flag in a private group",
                 {{DefineGroup, 0, 2, false, " Pub", 1}, {DefineFlag, 2, 3, true, "P1"}, {DefineFlag, 2, 4, false, "P2"},
                  {DefineGroup, 0, 5, false, " Priv", 2}, {DefineFlag, 5, 6, true, "Hidden"},
                  {DefineFlag, 0, 7, true, "TopPrivate"}},
                 DefineTreeStyle::Public,
                 {"G Pub", "  R+P1", "  R-P2"}},
        FillCase{"the sub tree shows check boxes under open groups",
                 {groupG, {DefineFlag, 2, 3, true, "X"}, {DefineFlag, 2, 4, false, "Y"}, {DefineFlag, 0, 5, true, "T"}},
                 DefineTreeStyle::Sub,
                 {"G G (open)", "  C+X", "  C-Y", "C+T"}},
        FillCase{"entries whose parents form a cycle still appear",
                 {{DefineFlag, 0, 2, true, "A"}, {DefineGroup, 4, 3, false, " Loop1"}, {DefineGroup, 3, 4, false, " Loop2"},
                  {DefineFlag, 4, 5, true, "Inside"}},
                 DefineTreeStyle::All,
                 {"C+A", "G Loop1", "  G Loop2", "    C+Inside"}},
        FillCase{"a cycle in the sub tree still appears",
                 {{DefineFlag, 3, 2, true, "P"}, {DefineFlag, 2, 3, false, "Q"}},
                 DefineTreeStyle::Sub,
                 {"C+P", "  C-Q"}}));

TEST(DefineTreeBuilder, PrepareKindsWritesKindsAndClearsMarks)
{
    CDefineTable table = makeTable({{DefineFlag, 0, 2, true, "Top"},
                                    groupG,
                                    {DefineFlag, 2, 3, true, "X"},
                                    {DefineFlag, 2, 4, true, "Y"},
                                    {DefineMultiGroup, 0, 5, false, " M"},
                                    {DefineFlag, 5, 6, true, "Multi"},
                                    {DefineFlag, 5, 7, true, "Multi2"},
                                    {DefineFlag, 9, 8, true, "Orphan"}});
    // The marks are set beforehand, so that the zeros checked below can only come from
    // PrepareKinds.
    for (int i = 0; i < table.GetCount(); ++i)
        table.SetPlaced(i, 1);
    DefineTreeBuilder::PrepareKinds(table);
    // X and Y are choice items as siblings in a plain group. The two flags under the multi group
    // are siblings too but stay check items. The orphan names parent 9, which no entry has, so it
    // is treated like the top-level flag.
    const int expected[] = {DefineCheckItem, DefineGroup,     DefineChoiceItem, DefineChoiceItem,
                            DefineMultiGroup, DefineCheckItem, DefineCheckItem,  DefineCheckItem};
    for (int i = 0; i < table.GetCount(); ++i) {
        EXPECT_EQ(table.GetKind(i), expected[i]) << table.GetName(i);
        EXPECT_EQ(table.GetPlaced(i), 0) << table.GetName(i);
    }
    EXPECT_EQ(table.GetParentId(7), 0);
}

TEST(DefineTreeBuilder, ItemsCarryTheEntrySerials)
{
    CDefineTable table = makeTable({groupG, {DefineFlag, 2, 3, true, "X"}, {DefineFlag, 0, 4, true, "T"}});
    DefineTreeBuilder::PrepareKinds(table);
    const auto items = DefineTreeBuilder::Fill(table, DefineTreeStyle::All);
    // The loop below reads the table at the same positions, so a wrong size has to stop the test
    // here.
    ASSERT_EQ(items.size(), 3u);
    // These rows are already in depth-first order, so item i belongs to entry i; in other tables
    // the serial is what leads from an item to its entry.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].serial, table.GetSerial(static_cast<int>(i)));
}

TEST(DefineTreeBuilder, DeepChainsStopAtTheWalkLimit)
{
    std::vector<Row> rows;
    std::vector<std::string> names;
    // The names are complete before the first row is made, because the rows keep pointers into
    // these strings and a growing vector could move them.
    for (int i = 0; i < DefineTreeBuilder::MaxOpenLevels + 10; ++i) {
        const std::string number = std::to_string(i);
        names.push_back("G" + number);
    }
    // Row i has id i + 2 and names i + 1, the id of the row before it, as its parent. Only row 0
    // is at the top, so the groups form one chain without branches.
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        rows.push_back({DefineGroup, i == 0 ? 0 : i + 1, i + 2, false, names[static_cast<std::size_t>(i)].c_str()});
    CDefineTable table = makeTable(rows);
    DefineTreeBuilder::PrepareKinds(table);
    const auto items = DefineTreeBuilder::Fill(table, DefineTreeStyle::All);
    // The last ten groups have no other way into the tree, as they are neither at the top level
    // nor on a cycle. The walk leaves them out without an error.
    EXPECT_EQ(items.size(), static_cast<std::size_t>(DefineTreeBuilder::MaxOpenLevels));
}

}  // namespace
}  // namespace quillet
