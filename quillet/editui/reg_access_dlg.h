// CRegAccessDlg: the script tool's register access page.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "platform/qt/message_window.h"
#include "quillet/editui/reg_access.h"

namespace lumera {
class CNumEdit;
}
namespace tessel {
class CIconListBox;
class CShadedButton;
}

namespace quillet {

class PageColumn;

class CRegAccessDlg : public QWidget, public platform::MessageWindow {
public:
    static constexpr int kTemplate = 12005;
    static constexpr int kIdField = 12007;
    static constexpr int kDataField = 12008;
    static constexpr int kAddrField = 12009;
    static constexpr int kMaskField = 12010;
    static constexpr int kRead = 1018;
    static constexpr int kWrite = 1019;
    static constexpr int kBit0 = 12012;  // B0; B7 is 12019
    static constexpr int kSensor = 12020;
    static constexpr int kOzar = 12021;
    static constexpr int kDriver = 12022;
    static constexpr int kDump = 1034;
    static constexpr int kComp = 1035;
    static constexpr int kKeepRead = 1006;
    static constexpr int kDirectAccess = 1008;
    static constexpr int kHelpList = 12023;
    static constexpr int kFiller = 12024;
    static constexpr int kColumnWidth = 192;
    static constexpr unsigned kKeepReadTimer = 1;

    // The bus defaults to the bus gate's.
    explicit CRegAccessDlg(std::unique_ptr<RegAccessBus> bus = {});
    ~CRegAccessDlg() override;

    // A child of the notify window, which receives the page's ScriptPaneCommand messages.
    bool Create(QWidget* notify);

    void ReadRegister();
    void WriteRegister();
    void OnBitButton(int bit);
    void OnTarget(RegTarget target);
    void OnKeepRead();
    // Tab, Enter, F2 and F3 as the page handles them wherever they are pressed in it; the focus decides
    // for Tab and Enter.
    void OnKey(int key);
    void ShowRegisterHelp(const std::vector<std::string>& lines);

    const RegAccess& model() const { return model_; }
    const std::string& helpPath() const { return helpPath_; }
    lumera::CNumEdit* field(int id) const;
    tessel::CShadedButton* button(int id) const;
    tessel::CIconListBox* helpList() const { return help_; }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    void takeFields();
    void showFields();
    void ShowBits(int value);
    void focusField(lumera::CNumEdit* edit, int characters);
    tessel::CShadedButton* makeButton(int id, const char* caption, const QRect& rect, bool check);

    std::unique_ptr<RegAccessBus> bus_;
    RegAccess model_;
    QWidget* notify_ = nullptr;
    std::string helpPath_ = "NULL";
    std::array<lumera::CNumEdit*, 4> fields_{};  // ID, Addr, Data, Mask
    std::vector<tessel::CShadedButton*> buttons_;
    tessel::CIconListBox* help_ = nullptr;
    tessel::CShadedButton* filler_ = nullptr;
    // Holds the controls of the left column, which scrolls on a low page.
    PageColumn* column_ = nullptr;
};

}  // namespace quillet
