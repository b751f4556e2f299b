// CCapturedImageDlg: dialog 168 that shows one image file stretched to its window and saves a copy
// of the file; with it the library's small control classes CImageStatic, CEnterComboBox and
// CBlankStatic.
#pragma once

#include <string>

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>

class QPushButton;

namespace lumera {

// The picture: the image file drawn over the whole control (the aspect ratio is not kept).
class CImageStatic : public QLabel {
public:
    explicit CImageStatic(QWidget* parent = nullptr);
    // 1 always; a file that cannot be read draws nothing.
    int LoadImage(const std::string& path);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

class CCapturedImageDlg : public QDialog {
public:
    explicit CCapturedImageDlg(QWidget* owner = nullptr);
    void ShowImage(const std::string& path);
    void OnSaveAs();
    const std::string& imagePath() const { return imagePath_; }
    CImageStatic* picture() const { return picture_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::string imagePath_;
    QPushButton* saveAs_ = nullptr;
    CImageStatic* picture_ = nullptr;
};

// A combo box that hands the Return key to a target window as WM_USER+17 (wParam 13, lParam id).
class CEnterComboBox : public QComboBox {
public:
    explicit CEnterComboBox(QWidget* parent = nullptr);
    void SetEnterTarget(std::uintptr_t target, int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::uintptr_t target_ = 0;
    int id_ = 0;
};

// A static control that paints nothing.
class CBlankStatic : public QLabel {
public:
    explicit CBlankStatic(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace lumera
