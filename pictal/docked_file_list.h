// The register file list panel of the register control library, docked under an image-control dialog:
// it opens with the dialog, follows it, comes to the top with it, lists saved files and closes with it.
#pragma once

#include <string>

#include <QObject>

#include "platform/core/messages.h"

class QWidget;

namespace pictal {

class DockedFileList : public QObject {
public:
    static constexpr int kHeight = 160;

    // The panel named listName, owned by the dialog and placed under it; none when it cannot be made.
    // From then on the panel follows the dialog's moves and comes up whenever the dialog is activated
    // (its title bar included) or clicked.
    void open(QWidget* dialog, const std::string& listName);
    // Under the dialog's bottom edge, the dialog's width, the panel's own height.
    void follow();
    void raise();
    // The path becomes the panel's first file.
    void addFile(const std::string& path);
    void close();

    platform::WindowHandle handle() const { return panel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* panelWidget() const;

    QWidget* dialog_ = nullptr;
    platform::WindowHandle panel_ = 0;
};

}  // namespace pictal
