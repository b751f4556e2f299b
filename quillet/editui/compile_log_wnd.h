// CCompileLogWnd: where compiles and runs report their start, messages and result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QWidget>

#include "platform/qt/message_window.h"

namespace quillet {

class CErrorListDlg;

class CCompileLogWnd : public QWidget, public platform::MessageWindow {
public:
    CCompileLogWnd();
    ~CCompileLogWnd() override;

    // The owner receives the 0x9000 line jumps of the list.
    bool Create(QWidget* owner);
    void Clear();
    void AddLogLine(const std::string& text);
    void AddCompileMessage(const std::string& text, std::uint32_t colour);
    void LogCompileStart(const std::string& file);
    void LogRunStart(const std::string& file);
    void LogResult(int errors, int warnings);

    CErrorListDlg* errorList() const { return list_; }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* notify_ = nullptr;
    CErrorListDlg* list_ = nullptr;
};

}  // namespace quillet
