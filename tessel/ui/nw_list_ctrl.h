// The report list: columns inserted in one go, rows appended from pending texts, Enter kept in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QTreeWidget>

#include "tessel/ui/report_table.h"

namespace tessel {

class CNWListCtrl : public QTreeWidget {
public:
    explicit CNWListCtrl(QWidget* parent = nullptr);

    // Pending texts and image of the next appended row.
    std::array<std::string, ReportTable::kMaxColumns>& nextRowTexts() { return table_.nextRowTexts; }
    void setNextRowImage(int image) { table_.nextRowImage = image; }

    void SetColumnCount(int n) { table_.SetColumnCount(n); }
    void SetColumn(int index, int width, const std::string& title) { table_.SetColumn(index, width, title); }
    void InsertColumns();
    // Widens each inserted column that is narrower than its title needs at the list's font.
    void fitColumnsToTitles();
    void SetReportStyle();
    void SetIconStyle();
    // Image strips split into 32- and 16-pixel images, RGB(0, 128, 128) transparent; false when
    // a bitmap is missing.
    bool CreateImageLists(int largeId, int smallId);
    bool CreateImageLists(const QImage& large, const QImage& small);
    int AddRow(int itemData);
    int AddRowEx(int itemData, std::uint32_t value);
    void SetCellText(int row, int column, const std::string& text);
    void DeleteAllRows();
    int GetSelectedItem() const;
    int GetSelectedItemData() const;
    std::uint32_t GetRowValue(int row) const { return table_.GetRowValue(row); }
    void SetRowValue(int row, std::uint32_t value) { table_.SetRowValue(row, value); }

    const ReportTable& table() const { return table_; }
    // The list's width that shows its columns as inserted without scrolling across, with room for
    // a vertical scroll bar.
    int widthForColumns() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyIcon(QTreeWidgetItem* item, int image);

    ReportTable table_;
    std::vector<QImage> largeImages_;
    std::vector<QImage> smallImages_;
    bool iconStyle_ = false;
};

}  // namespace tessel
