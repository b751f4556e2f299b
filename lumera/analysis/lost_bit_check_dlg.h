// CLostBitCheckDlg: "DLI(Lost Bit)Check": asks the pipeline to test the data lines on the next
// frame and shows which of D7..D0 never changed.
#pragma once

#include <string>

#include "lumera/analysis/analysis_dialog.h"

class QLabel;

namespace lumera {

// The result text of a stuck-line mask (bit n = line Dn failed).
std::string LostBitResultText(unsigned mask);

class CLostBitCheckDlg : public AnalysisDialog {
public:
    explicit CLostBitCheckDlg(AllFormatViewerDlg& owner);
    void Create();

    void ShowViewer() override { show(); }
    void HideViewer() override { hide(); }
    void StartCheck();
    void OnLostBitResult(platform::WParam mask);
    const std::string& resultText() const { return result_; }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    void onClose() override;

private:
    std::string result_;
    QLabel* resultLabel_ = nullptr; // 1175
};

} // namespace lumera
