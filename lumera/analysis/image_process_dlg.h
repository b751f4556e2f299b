// CImageProcessDlg: the "Image Processing" window: switches of the engine's software pipeline,
// colour matrix and tone curve files, and the import of an image file in place of live frames.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "lumera/analysis/analysis_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumera {

class ImageFileViewer;

class CImageProcessDlg : public AnalysisDialog {
public:
    explicit CImageProcessDlg(AllFormatViewerDlg& owner);
    ~CImageProcessDlg() override;
    void Create();

    void ShowViewer() override { ShowDialog(); }
    void HideViewer() override { HideDialog(); }
    bool shownFlag() const override { return shown_; }
    void ShowDialog();
    void HideDialog();
    void GetStatus();

    ImageFileViewer& imageFiles() { return *imageFiles_; }

protected:
    void onClose() override { HideDialog(); }

private:
    bool OnInitDialog();
    void onListChange();
    void onImportToggle();
    void chooseImageFile();
    // An open or save dialog with the text filter; empty when cancelled.
    std::string askTextFile(bool save);

    std::unique_ptr<ImageFileViewer> imageFiles_;
    bool shown_ = false;
    std::string imagePath_;
    std::map<int, QCheckBox*> switches_; // ViewerState word -> check box
    QComboBox* bits_ = nullptr;          // 1171
    QComboBox* channels_ = nullptr;      // 1172
    QCheckBox* import_ = nullptr;        // 1180
    QLineEdit* path_ = nullptr;          // 1073
    QPushButton* browse_ = nullptr;      // 1139
};

} // namespace lumera
