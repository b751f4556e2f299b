// CRegWriteWnd: the "Reg write" child window of the function tree dialog: a check box over the
// register lines of the selected function; a selection tells the owner, keep reading re-reads them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "platform/qt/message_window.h"

namespace tessel {

class CColorTipListBox;
class CShadedButton;

// The line with its value re-read as "%x %x %x %x" (a negative value in 32-bit two's complement);
// nullopt for a line that does not hold four hexadecimal numbers (a sleep line), which stays as it is.
using RegisterReader = std::function<int(int id, int reg, int mask)>;
std::optional<std::string> RereadRegisterLine(const std::string& line, const RegisterReader& read);

class CRegWriteWnd : public QWidget, public platform::MessageWindow {
public:
    static constexpr unsigned kSelectionNotice = platform::WM_USER;
    static constexpr platform::WParam kSelectionCode = 0x4000;

    CRegWriteWnd();

    // A visible child of parent, telling owner (the tree dialog's handle) of selections. 0 after
    // "dasfdsa" when the window cannot be made, else 1.
    int Create(QWidget* parent, platform::WindowHandle owner);
    void Clear();
    void AddLines(const std::vector<std::string>& lines);
    const std::string& GetSelectedLine() const { return selected_; }
    // Re-reads every listed register through the gate's pseudo-aware read.
    void Refresh();

    CShadedButton* checkBox() const { return check_; }
    CColorTipListBox* list() const { return list_; }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    platform::WindowHandle owner_ = 0;
    CShadedButton* check_ = nullptr;
    CColorTipListBox* list_ = nullptr;
    std::string selected_;
};

}  // namespace tessel
