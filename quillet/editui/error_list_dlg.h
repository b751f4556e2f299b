// CErrorListDlg: the compile log's message list; a double-clicked message sends its script line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QWidget>

#include "tessel/ui/tip_list_box.h"

namespace quillet {

// The script line a message names with "Line[n]"; none when it names none.
std::optional<int> MessageLineNumber(const std::string& text);

class CErrorListDlg : public QWidget {
public:
    static constexpr int kTemplate = 12004;
    static constexpr int kListId = 12006;
    static constexpr std::uint32_t kBackground = 0x4C2F1C;

    CErrorListDlg();

    // A child of the notify window, which receives ScriptPaneCommand 0x9000.
    bool Create(QWidget* notify);
    void Clear();
    void AddLine(const std::string& text);
    void AddMessage(const std::string& text, std::uint32_t colour);
    // The double-click of the first selected line.
    void OnDoubleClick();

    tessel::CIconListBox* list() const { return list_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* notify_ = nullptr;
    tessel::CIconListBox* list_ = nullptr;
};

}  // namespace quillet
