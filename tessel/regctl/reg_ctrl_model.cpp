// What the register control dialog computes.
#include "tessel/regctl/reg_ctrl_model.h"

#include <algorithm>
#include <cstdio>

#include "plinth/plinth.h"
#include "tessel/regcontrol/file_utils.h"
#include "tessel/regcontrol/plinth_sensor_bus.h"
#include "tessel/regcontrol/reg_db_file.h"
#include "tessel/regcontrol/reg_db_tables.h"
#include "tessel/regcontrol/sensor_identification.h"

namespace tessel {

namespace fs = std::filesystem;

// Keeps the state behind the register control dialog, from finding a database to reading single
// registers. Initialise or ChooseDatabase loads tables into loader_ and sets selected_;
// SelectFunction then turns a function id into sorted register indices in rows_, on which
// FillRows, ShowRegisterBits and TakeMonitored work. BuildFunctionTree, SelectFunction and
// selectedFunction stop early when tablesShown() is false, as loader_ may still hold tables of a
// database other than the selected one. Hooks passed in stay for good; otherwise they are made
// anew for the device that loaded tables name.
RegCtrlModel::RegCtrlModel(fs::path appFolder, fs::path dbFolder, std::unique_ptr<RegisterHooks> hooks)
    : appFolder_(std::move(appFolder)),
      dbFolder_(std::move(dbFolder)),
      bus_(std::make_unique<PlinthSensorIdBus>()),
      hooks_(std::move(hooks)),
      fixedHooks_(hooks_ != nullptr)
{
    identifier_ = std::make_unique<SensorIdentifier>(appFolder_, dbFolder_, *bus_, &loader_);
    // Until a database names a device, reads and writes go to the one the bus gate is set to.
    if (!hooks_)
        hooks_ = std::make_unique<BusRegisterHooks>(GetRBUSID());
}

RegCtrlModel::~RegCtrlModel() = default;

bool RegCtrlModel::Initialise()
{
    CreateFolderPath((appFolder_ / "ZTWorking" / "FuncEx").string());
    CreateFolderPath((appFolder_ / "ZTWorking" / "CFG").string());
    if (identifier_->FindSensorDB() != 1)
        return false;
    if (identifier_->LoadSelectedDatabase(loader_) != 1)
        return false;
    selected_ = identifier_->selectedDatabase();
    // A text database still counts as a match here, but the function tree and the rows stay empty
    // for it.
    tablesShown_ = identifier_->selectedType() != kRegDBTypeText;
    title_ = identifier_->header().name();
    if (!fixedHooks_)
        hooks_ = hooksFor(identifier_->header());
    return true;
}

std::unique_ptr<RegisterHooks> RegCtrlModel::hooksFor(const RegDBHeader& header) const
{
    // The device of the first identification group is the sensor that answered; a text database
    // names none, and then the device the bus gate is set to is it.
    const int device = header.groups[1].deviceId;
    // BusRegisterHooks drops the low bit, so 0x20 and 0x21 give the same pair: writes go to 0x20,
    // reads to 0x21.
    return std::make_unique<BusRegisterHooks>(device > 0 ? device : GetRBUSID());
}

std::string RegCtrlModel::caption() const
{
    return title_.empty() ? kRegCtrlCaption : title_;
}

const std::vector<std::string>& RegCtrlModel::validDatabases() const
{
    return identifier_->validDatabases();
}

// rows_ holds indices into the loaded tables, so it must be empty before other tables replace
// them. The mask and value source settings are the user's and survive.
void RegCtrlModel::clearSelection()
{
    rows_.clear();
    selectedId_ = 0;
    selectedIndex_ = -1;
    selectedRow_ = 0;
    usableMask_ = 0xFF;
    title_.clear();
}

bool RegCtrlModel::ChooseDatabase(int i)
{
    const auto& valid = validDatabases();
    // A bad index changes nothing. Past this check a failure leaves the new name in selected_ but
    // no title and no tables, so caption() falls back to the dialog's own.
    if (i < 0 || i >= int(valid.size()))
        return false;
    clearSelection();
    // The tables of the earlier load do not belong to the chosen database, whatever becomes of it.
    tablesShown_ = false;
    selected_ = valid[std::size_t(i)];
    const int type = GetRegDBType(selected_);
    if (type == kRegDBTypeText) {
        TextDBHeadLine head;
        if (!ReadTextDBHeadLine(selected_, head))
            return false;
        if (identifier_->WriteNavro(selected_, type, loader_) != 1)
            return false;
        title_ = head.name;
        return true;
    }
    if (!IsKnownRegDBType(type) || loader_.LoadRegDB(selected_, type, dbFolder_ / kSideFileName) != 1)
        return false;
    tablesShown_ = true;
    identifier_->WriteNavro(selected_, type, loader_);
    title_ = loader_.data().header.name();
    if (!fixedHooks_)
        hooks_ = hooksFor(loader_.data().header);
    return true;
}

void RegCtrlModel::bindTables()
{
    // The table model is module-wide: another dialog may have bound its own tables meanwhile.
    if (tablesShown())
        BindRegDBTables(loader_.data());
}

// Walks depth first without recursion: down to the first unplaced child, back up by the parent
// index when none is left. Functions 1 (parent 0), 2 (parent 1), 3 (parent 2) and 4 (parent 1)
// give the items 1, 2, 3, 4 with parents -1, 0, 1, 0.
std::vector<FunctionTreeItem> RegCtrlModel::BuildFunctionTree()
{
    std::vector<FunctionTreeItem> items;
    if (!tablesShown())
        return items;
    auto& functions = loader_.data().functions;
    const int count = std::min(loader_.data().functionCount, int(functions.size()));
    // The marks live in the loader's records and outlast the call; without this reset a second
    // build would find the children already placed and return bare roots.
    for (int i = 0; i < count; ++i)
        functions[std::size_t(i)].placed = 0;
    for (int top = 0; top < count; ++top) {
        const RegDBFunctionRecord& root = functions[std::size_t(top)];
        if (root.parentId != 0)
            continue;
        items.push_back({root.id, root.name, -1});
        const int rootItem = int(items.size()) - 1;
        int current = rootItem;
        while (current >= rootItem) {
            const int data = items[std::size_t(current)].functionId;
            int found = -1;
            for (int k = 0; k < count && found < 0; ++k) {
                const RegDBFunctionRecord& f = functions[std::size_t(k)];
                // Parent id 0 marks a root, so an item with id 0 gathers no children. The placed
                // mark lets each child in once, which also makes the walk end.
                if (f.parentId != 0 && f.parentId == data && !f.placed)
                    found = k;
            }
            if (found < 0) {
                current = items[std::size_t(current)].parent;
                // A root's parent is -1, which is below rootItem, so climbing past the root ends
                // its tree.
                if (current < rootItem)
                    break;
                continue;
            }
            RegDBFunctionRecord& child = functions[std::size_t(found)];
            child.placed = 1;
            items.push_back({child.id, child.name, current});
            current = int(items.size()) - 1;
        }
    }
    return items;
}

// Null also when the stored index and id disagree. The pointer leads into loader_'s tables, so do
// not keep it across another load.
const RegDBFunctionRecord* RegCtrlModel::selectedFunction() const
{
    if (!tablesShown() || selectedIndex_ < 0)
        return nullptr;
    const auto& functions = loader_.data().functions;
    return selectedIndex_ < int(functions.size()) && functions[std::size_t(selectedIndex_)].id == selectedId_
               ? &functions[std::size_t(selectedIndex_)]
               : nullptr;
}

void RegCtrlModel::SelectFunction(int id)
{
    rows_.clear();
    selectedId_ = id;
    selectedIndex_ = -1;
    selectedRow_ = 0;
    if (!tablesShown())
        return;
    // The lookups below take no tables as an argument but use the bound ones, so binding comes
    // first.
    bindTables();
    selectedIndex_ = FindFunctionIndex(id);
    // The same limit sizes current_ and previous_, which are indexed by row.
    std::vector<int> rows(kMaxRegisterRows);
    const int n = ListFunctionRegisters(rows, id);
    rows.resize(std::size_t(std::max(n, 0)));
    std::vector<int> addresses(rows.size());
    GetRowAddresses(rows.data(), addresses.data(), int(rows.size()));
    SortRowsByAddress(rows.data(), addresses.data(), int(rows.size()));
    rows_ = std::move(rows);
    FillRows();
}

// Does not check the row: callers must pass 0 to rowCount() - 1.
const RegDBRegisterRecord& RegCtrlModel::rowRegister(int row) const
{
    return loader_.data().registers[std::size_t(rows_[std::size_t(row)])];
}

void RegCtrlModel::FillRows()
{
    for (int row = 0; row < rowCount(); ++row) {
        // Shifted before the read overwrites it: a row that reads 0x12 and then 0x134 ends with
        // previous 0x12 and current 0x34.
        previous_[std::size_t(row)] = current_[std::size_t(row)];
        current_[std::size_t(row)] = std::uint8_t(ReadValue(rowAddress(row)) & 0xFF);
    }
}

void RegCtrlModel::SortRows()
{
    std::vector<int> addresses(rows_.size());
    bindTables();
    GetRowAddresses(rows_.data(), addresses.data(), rowCount());
    SortRowsByAddress(rows_.data(), addresses.data(), rowCount());
    // Sorting therefore reads the registers again and shifts the previous values too.
    FillRows();
}

std::optional<RegisterBitsView> RegCtrlModel::ShowRegisterBits(int row)
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    selectedRow_ = row;
    const RegDBRegisterRecord& record = rowRegister(row);
    RegisterBitsView view;
    usableMask_ = GetFunctionBitMask(record, selectedId_);
    view.usableMask = usableMask_;
    // With a usable mask of 0x0F this is 0x0F while masking is on and 0xFF while it is off;
    // usableMask stays 0x0F either way.
    view.shownMask = maskEnable_ ? usableMask_ : 0xFF;
    view.address = record.address;
    // A read of its own, not cut to the low byte; the row's current and previous values stay as
    // they were.
    view.data = ReadValue(record.address);
    view.displayValue = valueSource_ == ValueSource::Default ? record.defaultValue() : record.recommendedValue();
    view.descriptions = record.bitNames;
    return view;
}

std::vector<int> RegCtrlModel::TakeMonitored(const std::vector<int>& selectedRows, bool& mismatch) const
{
    std::vector<int> addresses;
    for (int row : selectedRows)
        if (row >= 0 && row < rowCount())
            addresses.push_back(rowAddress(row));
    // With three rows, a selection of 0, 5 and 2 gives two addresses and sets mismatch.
    mismatch = addresses.size() != selectedRows.size();
    return addresses;
}

std::string RegCtrlModel::MonitorLine(int address, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, "0x%x : 0x%x", static_cast<unsigned>(address), static_cast<unsigned>(value));
    return text;
}

bool RegCtrlModel::ReadBlob(const BlobRef& ref, std::vector<std::uint8_t>& data) const
{
    // An empty reference fails before the loader is asked, and data keeps its content.
    return ref.length > 0 && loader_.ReadDBBlob(ref, data);
}

}  // namespace tessel
