// The register check dialog: runs the recommended setting against the sensor and lists differences.
#pragma once

#include <memory>
#include <string>

#include <QDialog>

#include "pictal/model/register_check.h"
#include "platform/qt/message_window.h"

class QListWidget;

class CRegCheckDlg : public QDialog, public platform::MessageWindow {
public:
    static constexpr int kTemplate = 2002;

    // Stores the strings and creates the dialog (hidden); the first string is the register file.
    static std::unique_ptr<CRegCheckDlg> CreateModeless2(const std::string& first, const std::string& second);

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    void OnCheck();
    void OnDebug();

private:
    CRegCheckDlg(const std::string& first, const std::string& second);

    std::string path_;
    std::string second_;
    int busId_ = 0;
    QListWidget* list_;
};
