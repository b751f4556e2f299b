// The main button bar of the script tool: open, recent files, define compile, run, run for the tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QWidget>

namespace tessel {
class CShadedButton;
}

namespace quillet {

// The shading tint of the tool's buttons, RGB(10, 40, 70).
inline constexpr std::uint32_t ButtonColour = 0x46280A;

class CButtonPopup;
class CScriptToolDlg;

class CMainButtonBar : public QWidget {
public:
    enum Id { OpenId = 1056, RecentId = 1057, CompileId = 1058, RunId = 1059, RunQusoId = 1060, FillerId = 1156 };

    CMainButtonBar(QWidget* parent, CScriptToolDlg* dialog);
    ~CMainButtonBar() override;

    void SetDialog(CScriptToolDlg* dialog) { dialog_ = dialog; }
    // The thickness of a button bar in pixels.
    static int GetButtonBarHeight() { return 60; }

    CButtonPopup* popup() const { return popup_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onButton(int id);
    void showRecentFiles();

    CScriptToolDlg* dialog_;
    std::vector<tessel::CShadedButton*> buttons_;
    CButtonPopup* popup_ = nullptr;
    std::vector<std::string> entries_;
};

}  // namespace quillet
