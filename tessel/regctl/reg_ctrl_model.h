// What the register control dialog computes: identification, the function tree, the register rows
// with their values, the bits of a register, database choice and the files of help and samples.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessel/regcontrol/reg_db_format.h"
#include "tessel/regcontrol/reg_db_loader.h"
#include "tessel/regctl/register_hooks.h"

namespace tessel {

class SensorIdentifier;
class PlinthSensorIdBus;

constexpr const char* kRegCtrlCaption = "ZT Register Control(Ver 1.2H)";
constexpr int kMaxRegisterRows = 1024;

// Which value byte of a register record the display bit row shows.
enum class ValueSource { Default, Recommend };

// One item of the function tree in insertion order (a parent comes before its children).
struct FunctionTreeItem {
    int functionId = 0;
    std::string name;
    int parent = -1;  // index of the parent item; -1 at the top level
};

// What the bit list and the two bit rows show for one register.
struct RegisterBitsView {
    int address = 0;
    int data = 0;             // the value read
    int usableMask = 0xFF;    // bits the selected function uses
    int shownMask = 0xFF;     // usableMask while the mask is enabled, else all bits
    std::uint8_t displayValue = 0;  // default or recommended byte
    std::array<std::string, 8> descriptions{};  // bit 0 first
};

class RegCtrlModel {
public:
    // Work files under appFolder, databases in dbFolder. hooks replace the bus hooks (tests).
    RegCtrlModel(std::filesystem::path appFolder, std::filesystem::path dbFolder,
                 std::unique_ptr<RegisterHooks> hooks = nullptr);
    ~RegCtrlModel();
    RegCtrlModel(const RegCtrlModel&) = delete;
    RegCtrlModel& operator=(const RegCtrlModel&) = delete;

    // Creates the work folders, identifies the sensor and loads the matching database. true when
    // one matched.
    bool Initialise();
    // The database name once one is loaded; else the dialog's own caption.
    std::string caption() const;

    const std::vector<std::string>& validDatabases() const;
    const std::string& selectedDatabase() const { return selected_; }
    // Loads valid database i in place of the current one. Rows, bits and the title that belong to
    // the replaced tables are dropped first. true when it loaded.
    bool ChooseDatabase(int i);

    // The tree of the loaded database, every function placed once.
    std::vector<FunctionTreeItem> BuildFunctionTree();
    // Lists the registers the function's subtree uses, sorted by address, with fresh reads.
    void SelectFunction(int id);
    int selectedFunctionId() const { return selectedId_; }
    const RegDBFunctionRecord* selectedFunction() const;

    int rowCount() const { return int(rows_.size()); }
    const RegDBRegisterRecord& rowRegister(int row) const;
    int rowAddress(int row) const { return rowRegister(row).address; }
    std::uint8_t rowCurrent(int row) const { return current_[std::size_t(row)]; }
    std::uint8_t rowPrevious(int row) const { return previous_[std::size_t(row)]; }
    // Previous values take the current ones, current values are read again.
    void FillRows();
    // Sorts the rows by address and fills them again.
    void SortRows();

    // The bits of the row's register; the row becomes the selected row. nullopt for no such row.
    std::optional<RegisterBitsView> ShowRegisterBits(int row);
    int selectedRow() const { return selectedRow_; }
    int usableMask() const { return usableMask_; }
    bool maskEnable() const { return maskEnable_; }
    void setMaskEnable(bool on) { maskEnable_ = on; }
    ValueSource valueSource() const { return valueSource_; }
    void setValueSource(ValueSource source) { valueSource_ = source; }

    int ReadValue(int address) { return hooks_->ReadRegisterValue(address); }
    void WriteValue(int address, int value) { hooks_->WriteRegisterValue(address, value); }
    RegisterHooks& hooks() { return *hooks_; }

    // The addresses of the selected rows in row order; mismatch when a row gave none.
    std::vector<int> TakeMonitored(const std::vector<int>& selectedRows, bool& mismatch) const;
    // The monitor's line for a value read.
    static std::string MonitorLine(int address, int value);

    // Help images and samples of the selected function, and the selected row's register help.
    bool ReadBlob(const BlobRef& ref, std::vector<std::uint8_t>& data) const;
    const std::filesystem::path& appFolder() const { return appFolder_; }
    RegDBLoader& loader() { return loader_; }
    // Whether the loaded tables are those of the selected database.
    bool tablesShown() const { return tablesShown_ && loader_.loaded(); }

private:
    void clearSelection();
    void bindTables();
    std::unique_ptr<RegisterHooks> hooksFor(const RegDBHeader& header) const;

    std::filesystem::path appFolder_;
    std::filesystem::path dbFolder_;
    std::unique_ptr<PlinthSensorIdBus> bus_;
    std::unique_ptr<SensorIdentifier> identifier_;
    RegDBLoader loader_;
    std::unique_ptr<RegisterHooks> hooks_;
    bool fixedHooks_ = false;
    bool tablesShown_ = false;
    std::string selected_;
    std::string title_;
    int selectedId_ = 0;
    int selectedIndex_ = -1;
    int selectedRow_ = 0;
    int usableMask_ = 0xFF;
    bool maskEnable_ = true;
    ValueSource valueSource_ = ValueSource::Default;
    std::vector<int> rows_;
    std::array<std::uint8_t, kMaxRegisterRows> current_{};
    std::array<std::uint8_t, kMaxRegisterRows> previous_{};
};

}  // namespace tessel
