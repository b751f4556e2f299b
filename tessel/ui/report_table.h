// What the report list holds: up to eight columns, pending row texts, rows and one value per row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

class ReportTable {
public:
    static constexpr int kMaxColumns = 8;

    struct Column {
        int width = 0;
        std::string title;
    };
    struct Row {
        std::array<std::string, kMaxColumns> cells;
        int image = 0;
        std::optional<int> itemData;
        std::uint32_t value = 0;
    };

    // Written by the owner before each AddRow.
    int nextRowImage = 0;
    std::array<std::string, kMaxColumns> nextRowTexts;

    void SetColumnCount(int n);
    int columnCount() const { return columnCount_; }
    // Indices outside 0..7 change nothing (false).
    bool SetColumn(int index, int width, const std::string& title);
    const Column& column(int index) const { return columns_.at(static_cast<std::size_t>(index)); }

    // Appends a row from the pending texts (columns 0..count-1); item data below 0 is not set.
    // Every row keeps a value (0 unless given), so row i always owns value i.
    int AddRow(int itemData);
    int AddRowEx(int itemData, std::uint32_t value);
    // Rows or columns outside the table change nothing (false).
    bool SetCellText(int row, int column, const std::string& text);
    void DeleteAllRows() { rows_.clear(); }
    std::uint32_t GetRowValue(int row) const;
    bool SetRowValue(int row, std::uint32_t value);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    const Row& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    bool validRow(int row) const { return row >= 0 && row < rowCount(); }

private:
    int columnCount_ = 0;
    std::array<Column, kMaxColumns> columns_;
    std::vector<Row> rows_;
};

// The profile key of a list's column state: "<name>-NWList-<id>".
std::string reportListProfileKey(const std::string& name, int id);

}  // namespace tessel
