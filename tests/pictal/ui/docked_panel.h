// The register file list panel docked under a dialog, seen the way its user and its profile see it:
// the panel lives in libtessel.so, so the tests reach it only through Qt and the settings store.
#pragma once

#include <string>

#include <QEvent>
#include <QObject>
#include <QString>
#include <QTreeWidget>
#include <QWidget>

#include "platform/core/settings.h"
#include "platform/qt/message_window.h"

namespace zt::test {

// The panel's file list (control 1001); nullptr when the handle names no panel.
inline QTreeWidget* panelList(platform::WindowHandle panel)
{
    QWidget* widget = panel ? platform::widgetFromHandle(panel) : nullptr;
    return widget ? widget->findChild<QTreeWidget*>("1001") : nullptr;
}

// The "Name" cell (the file's title) of the panel's top row; empty when the list is empty.
inline std::string panelTopName(platform::WindowHandle panel)
{
    QTreeWidget* list = panelList(panel);
    return list && list->topLevelItemCount() > 0 ? list->topLevelItem(0)->text(1).toStdString() : std::string();
}

// The file a closed panel keeps in slot i under its list name.
inline std::string storedPanelFile(const std::string& listName, int slot)
{
    return platform::AppProfile("tessel").getString(listName + "-RBUSList-" + std::to_string(slot), "FileName", "");
}

// Counts the times a window is brought to the top (QWidget::raise sends it ZOrderChange, even where the
// platform keeps no stacking order, as offscreen).
class RaiseCounter : public QObject {
public:
    explicit RaiseCounter(QWidget* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::ZOrderChange;
        return false;
    }
};

}  // namespace zt::test
