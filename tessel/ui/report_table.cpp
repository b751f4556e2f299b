// What the report list holds: up to eight columns, pending row texts, rows and one value per row.
#include "tessel/ui/report_table.h"

#include <algorithm>

namespace tessel {

// Stores the list's rows apart from any widget. The owner fills the pending image and texts, then
// AddRow copies them into a new row; they are not cleared, so texts left unchanged appear again in
// the next row. Row numbers are positions in the vector, and setters given a bad index change
// nothing and return false.
void ReportTable::SetColumnCount(int n)
{
    columnCount_ = std::clamp(n, 0, kMaxColumns);
}

bool ReportTable::SetColumn(int index, int width, const std::string& title)
{
    if (index < 0 || index >= kMaxColumns)
        return false;
    columns_[static_cast<std::size_t>(index)] = {width, title};
    return true;
}

int ReportTable::AddRow(int itemData)
{
    return AddRowEx(itemData, 0);
}

int ReportTable::AddRowEx(int itemData, std::uint32_t value)
{
    Row row;
    row.image = nextRowImage;
    if (itemData >= 0)
        row.itemData = itemData;
    // The first cell is filled even when the column count is 0, which matches SetCellText
    // accepting column 0 in that case.
    row.cells[0] = nextRowTexts[0];
    for (int c = 1; c < columnCount_; ++c)
        row.cells[static_cast<std::size_t>(c)] = nextRowTexts[static_cast<std::size_t>(c)];
    row.value = value;
    rows_.push_back(std::move(row));
    return rowCount() - 1;
}

bool ReportTable::SetCellText(int row, int column, const std::string& text)
{
    if (!validRow(row) || column < 0 || column >= std::max(columnCount_, 1))
        return false;
    rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
    return true;
}

std::uint32_t ReportTable::GetRowValue(int row) const
{
    return validRow(row) ? rows_[static_cast<std::size_t>(row)].value : 0;
}

bool ReportTable::SetRowValue(int row, std::uint32_t value)
{
    if (!validRow(row))
        return false;
    rows_[static_cast<std::size_t>(row)].value = value;
    return true;
}

std::string reportListProfileKey(const std::string& name, int id)
{
    return name + "-NWList-" + std::to_string(id);
}

}  // namespace tessel
