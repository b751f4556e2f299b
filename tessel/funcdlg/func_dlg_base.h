// What the four function dialogs share: members, host messages, close notices, Top Focus, keep
// reading, the popup menu, Modify, Refresh's file check and the VI-Rarod hand-over.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include <QDialog>
#include <QPointer>
#include <QRect>

#include "platform/core/shared_block.h"
#include "platform/qt/message_window.h"

class QListWidget;
class QMenu;

namespace tessel::funcdlg {

// Messages between the host and the dialogs (WM_USER + n).
inline constexpr unsigned FuncDlgCommand = 0x411;
inline constexpr unsigned FuncDlgMove = 0x412;
inline constexpr unsigned TreeCloseNotice = 0x40F;
inline constexpr platform::WParam TreeCloseCode = 153;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned KeepReadingTimer = 1;
// What Read Register Value writes the shown registers to and opens in the text editor: "RBUSRead.txt"
// in the current folder, named with that folder so that a box about a failed save says where it is.
std::string readFilePath();

// A rectangle given by its edges, right and bottom outside it; empty when they cross.
inline QRect edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

// Commands of popup menu 1007.
enum MenuCommand : int {
    ID_READ_REGISTER_VALUE = 32785,
    ID_KEEP_READING = 32796,
    ID_FULL_DISPLAY = 32792,
    ID_SIMPLE_DISPLAY = 32793,
    ID_TOP_FOCUS = 32795,
};

class FuncDlgBase : public QDialog, public platform::MessageWindow {
public:
    ~FuncDlgBase() override;

    const std::string& file() const { return file_; }
    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    platform::WindowHandle owner() const { return owner_; }
    void setOwner(platform::WindowHandle owner) { owner_ = owner; }
    int notifyId() const { return notifyId_; }
    void setNotifyId(int id) { notifyId_ = id; }
    int displayFlag() const { return displayFlag_; }
    bool isTopLevelFlag() const { return topLevel_; }
    bool keepReading() const { return keep_; }
    void setHomePosition(int x, int y);
    // Whether a function is being sent: closing waits for its end.
    bool busy() const { return busy_ > 0; }

    // Makes the dialog a child of its parent (top-level flag 0), or a top-level window owned by it.
    // Without a parent only the flag changes.
    void makeChild();
    void makeTopLevel();
    // A top-level window without a parent; the top-level flag stays as it is.
    void detachFromParent();
    // Shows the dialog at (x, y) keeping its size; a top-level dialog is moved in as far as it takes to
    // lie within the screen.
    void showAt(int x, int y);

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;
    // A command of a button or the popup menu (WM_COMMAND).
    virtual void onCommand(int id);
    // The popup menu 1007 with the dialog's check marks; the caller shows and owns it.
    std::unique_ptr<QMenu> createPopupMenu();

    void ToggleTopFocus();
    void ToggleKeepReading();
    // Opens the function file in the text editor.
    void OnModify();
    void OnHandOver();

    void setVisible(bool visible) override;

protected:
    FuncDlgBase(QWidget* parent, const std::string& file, int displayFlag);

    // Start-up steps of every dialog: the bus gate, dropped files, "ZT Display", the display block.
    void startUp();
    void setFunctionCaption(const std::string& version);
    void openShowGate() { showGate_ = true; }

    // The first selected register line of the list, written through the pseudo-command aware write
    // so that a size or format line never reaches the bus; a line without four numbers is not written.
    static void writeSelectedLine(const QListWidget& list);
    // Keep reading: every register line of the list gets the value read now.
    static void rereadLines(QListWidget& list);

    // Whether the function file can be read; else "can not find the file".
    bool checkFileForRefresh() const;
    void stopKeepReading();

    virtual void sendCloseNotice();
    virtual void onKeepReadingTick() {}
    virtual void setDisplayFlag(int flag) { displayFlag_ = flag; }
    virtual void readRegisterValue() {}
    // Which check marks the popup menu shows.
    virtual bool checksDisplayMode() const { return true; }
    virtual bool checksTopFocus() const { return true; }

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // Destroys the window without a close notice (host command 0).
    void destroyWindow();

    // Held while a function is sent: a close or destroy asked meanwhile happens at its end.
    class BusyScope {
    public:
        explicit BusyScope(FuncDlgBase& dialog);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        QPointer<FuncDlgBase> dialog_;
    };

    std::string file_;
    std::string name_;
    QPointer<QWidget> parent_;
    platform::WindowHandle owner_ = 0;
    int displayFlag_ = 0;
    int notifyId_ = -1;
    int homeX_ = 0;
    int homeY_ = 0;
    bool topLevel_ = true;
    bool keep_ = false;

private:
    enum class Pending { None, Close, Destroy };
    void finishPending();

    bool showGate_ = false;
    int busy_ = 0;
    Pending pending_ = Pending::None;
    bool closed_ = false;
    std::unique_ptr<platform::SharedBlock> displayBlock_;
};

}  // namespace tessel::funcdlg
