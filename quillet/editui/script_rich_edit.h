// CScriptRichEdit: a rich-edit control that tells its notify window about changes and scrolling.
#pragma once

#include <QTextEdit>

namespace quillet {

class CScriptRichEdit : public QTextEdit {
public:
    static constexpr int kId = 1024;

    explicit CScriptRichEdit(QWidget* parent = nullptr);

    void setNotifyWindow(QWidget* notify) { notify_ = notify; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void notify();

    QWidget* notify_ = nullptr;
};

}  // namespace quillet
