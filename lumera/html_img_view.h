// CHtmlImgView: a small browser view that shows a file (an image or a page) by its path, and the
// plain host window that holds it.
#pragma once

#include <string>

#include <QTextBrowser>
#include <QWidget>

namespace lumera {

class CHtmlImgView : public QTextBrowser {
public:
    explicit CHtmlImgView(QWidget* parent = nullptr);
    void Navigate(const std::string& path);
};

class CHtmlImgHost : public QWidget {
public:
    explicit CHtmlImgHost(QWidget* owner);
    void Navigate(const std::string& path);
    CHtmlImgView* view() const { return view_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CHtmlImgView* view_ = nullptr;
};

} // namespace lumera
