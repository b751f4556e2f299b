// The script panel window: builds the controls of one panel script, runs their script blocks and
// refreshes the controls from the panel's variables after every event.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QIcon>

#include "platform/qt/message_window.h"
#include "tabrin/panel/panel_model.h"
#include "tabrin/panel/panel_view.h"

class QAbstractButton;
class QComboBox;
class QListWidget;
class QSlider;
class QTimer;

namespace platform {
class ScrollingClient;
}

namespace tessel {
class CShadedButton;
}

namespace tabrin {

class CDrawCanvas;
class CSpinValueEdit;
class CVariableShowDlg;

constexpr unsigned WM_COMMAND = 0x0111;
constexpr unsigned WM_SYSCOMMAND = 0x0112;
constexpr int AboutSysCommand = 16;
constexpr int SC_MINIMIZE = 0xF020;
constexpr int SC_CLOSE = 0xF060;
constexpr int SC_RESTORE = 0xF120;
constexpr unsigned WM_CLOSE_NOTICE = platform::WM_USER + 15;  // wParam 153 closes the panel
constexpr int CloseNoticeCode = 153;
constexpr int CBN_SELENDOK = 9;
// Control ids: items (buttons and edit fields), combo boxes and sliders count up from these.
constexpr int CloseCommandId = 1040;
constexpr int FirstItemId = 1104;
constexpr int LastItemId = 1199;
constexpr int FirstComboId = 1424;
constexpr int LastComboId = 1551;
constexpr int FirstSliderId = 1552;
constexpr int ShowVariableCommand = 32771;
constexpr int TitleBandHeight = 28;
constexpr int PanelIconSize = 32;

// Where a minimised panel draws its icon: centred, an odd leftover pixel going to the left and top.
inline QPoint MinimisedIconOrigin(const QSize& client, const QSize& icon)
{
    return {(client.width() - icon.width() + 1) / 2, (client.height() - icon.height() + 1) / 2};
}

class CZTMachineDlg : public QDialog, public platform::MessageWindow, public PanelView {
public:
    // The bus is borrowed; nullptr: the register bus gate.
    explicit CZTMachineDlg(QWidget* parent, PanelBus* bus = nullptr);
    ~CZTMachineDlg() override;

    // Reads the panel script and builds the panel; the window stays hidden until its owner shows it.
    // With the classify switch on, a scrambled panel script is told from a plain one first.
    bool Create(const std::string& path);
    void setClassify(bool on) { classify_ = on; }

    PanelModel& model() { return model_; }
    CVariableShowDlg* variableShow() const { return variableShow_.get(); }
    tessel::CShadedButton* titleBand() const { return titleBand_; }

    // Look-ups of the scripts' "ZT" object; null or 0 for an index that names nothing.
    CDrawCanvas* FindCanvas(int n) const;
    QListWidget* FindTextList(int n) const;
    QSlider* FindSlider(int n) const;
    int FindSliderByControl(const QSlider* slider) const;  // its index, -1 when none
    CSpinValueEdit* FindEdit(int item) const;
    QAbstractButton* FindButton(int item) const;
    QComboBox* FindCombo(int n) const;

    void RefreshCheckStates();
    void CommitEditFields();

    // Events, as their messages deliver them.
    void OnItemCommand(int id);
    void OnComboSelEndOk(int id);
    void OnFieldChanged(int item, int value);
    void OnSliderMoved(int slider);
    void OnTimer(int id);
    void OnShowVariable();
    void OnClose();
    // Command 16 (low four bits ignored) is the About box; minimise, restore and close as the window system would.
    void OnSysCommand(platform::WParam command);

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    // PanelView: the sections' controls and what the scripts reach.
    void setTitle(const std::string& title) override;
    void placeWindow(const Rect& place) override;
    void createButton(int item, const ButtonSection& section) override;
    void createEdit(int item, const EditSection& section) override;
    void createLabel(const LabelSection& section) override;
    void createSlider(int slider, const SliderSection& section) override;
    void createTextList(int list, const std::optional<Rect>& rect) override;
    void createCanvas(int canvas, const std::optional<Rect>& rect) override;
    void createCombo(int combo, const ComboSection& section) override;
    void showMessage(const std::string& text) override;
    void appendText(int list, const std::string& text) override;
    void clearText(int list) override;
    void setLineColor(int canvas, int red, int green, int blue) override;
    void setFillColor(int canvas, int red, int green, int blue) override;
    void drawRect(int canvas, int x, int y, int width, int height) override;
    void drawLine(int canvas, int x1, int y1, int x2, int y2) override;
    void drawEllipse(int canvas, int x, int y, int width, int height) override;
    void drawText(int canvas, int x, int y, const std::string& text) override;
    void updateCanvas(int canvas) override;
    int sliderPosition(int slider) override;
    void setSliderPosition(int slider, int position) override;
    void selectCombo(int combo, int selection) override;
    void setTimer(int id, int milliseconds) override;
    void killTimer(int id) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the controls live: the client area, which scrolls when the window is smaller than they reach.
    QWidget* client() const;
    // The title band spans the client area's width along its top.
    void placeTitleBand(int width);
    void showPopupMenu(const QPoint& globalPos);
    // The stand-in of the window's system menu, opened over the title band.
    void showSystemMenu(const QPoint& globalPos);

    struct Item {
        QAbstractButton* button = nullptr;
        CSpinValueEdit* edit = nullptr;
    };

    std::unique_ptr<PanelBus> ownBus_;
    PanelModel model_;
    bool classify_ = false;
    bool scrambled_ = false;
    platform::ScrollingClient* client_ = nullptr;
    tessel::CShadedButton* titleBand_ = nullptr;
    std::unique_ptr<CVariableShowDlg> variableShow_;
    std::vector<Item> items_;
    std::vector<QListWidget*> textLists_;
    std::vector<CDrawCanvas*> canvases_;
    std::vector<QSlider*> sliders_;
    std::vector<QComboBox*> combos_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
    bool settingSlider_ = false;
    QIcon icon_;
};

}  // namespace tabrin
