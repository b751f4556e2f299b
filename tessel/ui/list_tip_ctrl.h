// The list boxes' tool tip: windows registered as tools, their tip texts asked from the owner.
#pragma once

#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/core/messages.h"

class QWidget;

namespace tessel {

constexpr unsigned WM_NOTIFY = 0x004E;
// The notice code with which a tool tip asks a tool's owner for the text.
constexpr int TTN_GETDISPINFO = -520;

// What WM_NOTIFY's lParam points at when a tip asks for its text (wParam: the tool's control id).
// The owner fills in the text; an empty text shows no tip.
struct NMTTDISPINFO {
    QWidget* hwndFrom = nullptr;  // the tool window
    int idFrom = 0;
    int code = TTN_GETDISPINFO;
    QString text;
};

class CListTipCtrl : public QObject {
public:
    // Registers a window as a tool identified by itself and owned by its parent (the nearest
    // message window above it): while the pointer rests on the window, the tip shows the text the
    // owner gives. False without a window or without an owner.
    bool AddWindowTool(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> tools_;
};

}  // namespace tessel
