// CRegCtrlDlg: the register control dialog. It identifies the sensor, shows the database's functions
// as a tree, lists the registers of the selected function with their values, shows and edits the
// bits of a register, and opens the monitor, help images, samples and image-control dialogs.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QDialog>

#include "platform/qt/message_window.h"
#include "tessel/regctl/function_help.h"
#include "tessel/regctl/reg_ctrl_model.h"

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace tessel {

class CHelpImageDlg;
class CRegMonitorDlg;

class CRegCtrlDlg : public QDialog, public platform::MessageWindow {
public:
    // Command ids of the menus.
    enum Command : int {
        kCmdDefault = 32771,
        kCmdRecommend = 32772,
        kCmdSorting = 32773,
        kCmdInverseSorting = 32774,
        kCmdSelectAll = 32775,
        kCmdSelectInverse = 32776,
        kCmdReadOnce = 32777,
        kCmdKeepReading = 32778,
        kCmdKeepReadingStop = 32779,
        kCmdHelpViewer = 32780,
        kCmdMaskEnable = 32782,
        kCmdFunctionCtrl = 32794,
        kCmdDatabaseFirst = 3584,
        kCmdDatabaseLast = 3839,
    };
    static constexpr int kHelpCommands[4] = {32781, 32786, 32787, 32788};
    static constexpr int kSampleCommands[4] = {32783, 32789, 32790, 32791};
    static constexpr unsigned kKeyMessage = platform::WM_USER + 16;
    static constexpr int kVkTab = 0x09;
    static constexpr int kVkReturn = 0x0D;
    static constexpr unsigned kMonitorTimer = 1;

    // modal: run by exec(). Without a model the dialog works on the user's application folder and
    // its database folder (seeded with the sample databases when new).
    explicit CRegCtrlDlg(bool modal, std::unique_ptr<RegCtrlModel> model = nullptr);
    ~CRegCtrlDlg() override;

    // Base initialisation, bus start-up, work folders, monitor and help windows, identification and
    // loading. Called once by the exports after construction.
    void OnInitDialog();
    void OnCommand(int id);
    // Tab and Enter between the Addr and Data fields: the modal dialog's key translation for the
    // keys pressed in it, and message 0x410 in either mode. The modeless dialog's keys take the
    // dialog's default path.
    void OnKey(int key);

    // The popup menus, built as the dialog would show them (their actions run OnCommand).
    std::unique_ptr<QMenu> registerListMenu();
    std::unique_ptr<QMenu> bitListMenu();
    std::unique_ptr<QMenu> databaseMenu();
    std::unique_ptr<QMenu> defaultMenu();
    std::unique_ptr<QMenu> functionMenu();

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    RegCtrlModel& model() { return *model_; }
    CRegMonitorDlg* monitor() const { return monitor_; }
    CHelpImageDlg* helpImage() const { return help_; }
    QTreeWidget* functionTree() const { return tree_; }
    QTreeWidget* registerList() const { return registers_; }
    QTreeWidget* bitList() const { return bits_; }
    QLineEdit* addrEdit() const { return addr_; }
    QLineEdit* dataEdit() const { return data_; }
    QCheckBox* editBox(int bit) const { return edit_[std::size_t(bit)]; }
    QCheckBox* displayBox(int bit) const { return display_[std::size_t(bit)]; }
    QPushButton* defaultButton() const { return default_; }
    const std::vector<int>& monitoredAddresses() const { return monitored_; }
    bool keepReading() const { return keepReading_; }
    bool modal() const { return modal_; }
    ImageControlLauncher& launcher() { return launcher_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool translateKey(const QKeyEvent& key);
    void buildControls();
    void rebuildTree();
    void onTreeSelection();
    void fillRegisterList();
    void showRegisterBits(int row);
    void clearBits();
    void onRegisterClicked();
    void onHeaderClicked(int column);
    void onBitDoubleClicked(int row);
    void onEditBoxClicked();
    void readRegister();
    void writeRegister();
    void takeMonitored();
    void refreshMonitor();
    void showMonitor();
    // The monitor shown beside the dialog moves as the dialog's frame did since it was at `from`; the
    // window rectangle becomes the frame the dialog has now.
    void moveMonitorAlong(const QRect& from);
    void openHelpImage(int j);
    void openRegisterHelp();
    void openSample(int j);
    void openFunctionControl();
    void chooseDatabase(int i);
    std::vector<int> selectedRows() const;
    QAction* addCommand(QMenu& menu, const QString& text, int id);

    bool modal_;
    std::unique_ptr<RegCtrlModel> model_;
    ImageControlLauncher launcher_;
    CRegMonitorDlg* monitor_ = nullptr;
    CHelpImageDlg* help_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QTreeWidget* registers_ = nullptr;
    QTreeWidget* bits_ = nullptr;
    QLineEdit* addr_ = nullptr;
    QLineEdit* data_ = nullptr;
    QPushButton* default_ = nullptr;
    std::array<QCheckBox*, 8> edit_{};
    std::array<QCheckBox*, 8> display_{};
    std::vector<int> monitored_;
    QRect windowRect_;
    bool followMove_ = false;
    bool treeRebuild_ = false;
    bool keepReading_ = false;
};

}  // namespace tessel
