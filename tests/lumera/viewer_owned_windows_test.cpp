// The windows the viewer owns end with it, whichever way it closes: none stays up, none opens again
// from a closed viewer, and a still asked for across the close says that it saved nothing.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/analysis/handset_dlg.h"
#include "lumera/capture/capture_controller.h"
#include "lumera/capture/capture_tools.h"
#include "lumera/captured_image_dlg.h"
#include "lumera/html_img_view.h"
#include "lumera/lumera_exports.h"
#include "platform/core/file_replace.h"
#include "platform/core/messages.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/message_window.h"
#include "tests/lumera/analysis_fixture.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;
using test::AnalysisViewerTest;
using zt::test::pumpUntil;
using zt::test::pumpUntilPostedDelivered;

constexpr int kCamKey = 1141;

// A file dialog that runs `during` while it is up, then answers with `path`.
class DialogAcrossAction {
public:
    DialogAcrossAction(std::function<void()> during, std::string path)
        : previous_(platform::setFileDialogHook([this, during, path](const platform::FileDialogRequest&) {
            ++asked;
            during();
            return QStringList{ QString::fromStdString(path) };
        }))
    {
    }
    ~DialogAcrossAction() { platform::setFileDialogHook(previous_); }
    int asked = 0;

private:
    platform::FileDialogHook previous_;
};

class ViewerOwnedWindows : public AnalysisViewerTest {
protected:
    void SetUp() override
    {
        AnalysisViewerTest::SetUp();
        registerCaptureTools();
    }
    CHandsetDlg* handset() const
    {
        ViewerToolWindow* window = viewer() ? viewer()->tool(ViewerTool::HandsetSimulator) : nullptr;
        return window ? dynamic_cast<CHandsetDlg*>(window->widget()) : nullptr;
    }
    // Shows the handset with a register function file, as a register control's phone button does.
    CHandsetDlg* showHandset()
    {
        const fs::path file = env.root() / "phone.txt";
        std::ofstream(file) << "@@ Flat 0 1\n42 5000 3\n";
        viewer()->tool(ViewerTool::HandsetSimulator)->loadFunctionFile(file.string(), "Phone");
        return handset();
    }
    void pressCam(CHandsetDlg* dlg)
    {
        auto* key = dlg->findChild<QAbstractButton*>(QString::number(kCamKey));
        ASSERT_NE(key, nullptr);
        QTest::mouseClick(key, Qt::LeftButton);
    }
    void closeTogether() { platform::sendMessage(GetpZViewCtrl(), kMsgDisplayCommand, 153, 153); }
};

// How the viewer is closed.
struct CloseWay {
    const char* name;
    std::function<void(AllFormatViewerDlg&)> close;
};

void PrintTo(const CloseWay& c, std::ostream* os)
{
    *os << c.name;
}

const CloseWay kCloseWays[] = {
    { "CloseBox", [](AllFormatViewerDlg& v) { v.close(); } },
    { "WmClose",
        [](AllFormatViewerDlg& v) { platform::sendMessage(v.messageHandle(), platform::WM_CLOSE, 0, 0); } },
    { "CloseTogether",
        [](AllFormatViewerDlg& v) {
            platform::sendMessage(v.messageHandle(), kMsgDisplayCommand, 153, 153);
        } },
    { "CloseAllFormat", [](AllFormatViewerDlg&) { CloseAllFormat(); } },
};

class ViewerClose : public ViewerOwnedWindows, public ::testing::WithParamInterface<CloseWay> { };

TEST_P(ViewerClose, EveryWindowItOwnsEndsWithItAndNoneOpensAgain)
{
    AllFormatViewerDlg* dlg = openViewer();
    ASSERT_NE(dlg, nullptr);
    // Each window the viewer owns, opened the way its menus, commands and exports open it.
    ASSERT_NE(showHandset(), nullptr);
    for (int analysisTool = 0; analysisTool <= 4; ++analysisTool)
        ASSERT_NE(OpenAnalyTool(analysisTool), 0u) << analysisTool;
    dlg->onCommand(32807); // image control
    const fs::path still = env.root() / "still.bmp";
    ASSERT_TRUE(QImage(64, 48, QImage::Format_RGB32).save(QString::fromStdString(still.string()), "BMP"));
    dlg->ShowCapturedImage(still.string());
    dlg->ShowHtmlFile(still.string());
    std::vector<QPointer<QWidget>> windows;
    for (int t = 0; t < kViewerToolCount; ++t)
        windows.emplace_back(dlg->tool(static_cast<ViewerTool>(t))->widget());
    windows.emplace_back(dlg->capturedViewer());
    windows.emplace_back(dlg->htmlHost());
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(
            windows.begin(), windows.end(), [](const QPointer<QWidget>& w) { return w->isVisible(); });
    })) << "every window is up before the close";

    GetParam().close(*dlg);
    const auto allGone = [&] {
        return std::all_of(
            windows.begin(), windows.end(), [](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });
    };
    EXPECT_TRUE(pumpUntil(allGone)) << "a window the viewer owned outlived it";
    for (const QPointer<QWidget>& window : windows)
        EXPECT_TRUE(!window || !window->isVisible())
            << window->objectName().toStdString() << " " << window->windowTitle().toStdString();

    // Nothing opens them again: not the exports, not the viewer's commands, not the hand-over.
    for (int analysisTool = 0; analysisTool <= 4; ++analysisTool)
        EXPECT_EQ(OpenAnalyTool(analysisTool), 0u) << analysisTool;
    if (AllFormatViewerDlg* closed = viewer()) {
        EXPECT_TRUE(closed->closed());
        closed->onCommand(32807);
        platform::sendMessage(closed->messageHandle(), kMsgDisplayCommand, 19, 4);
        platform::sendMessage(closed->messageHandle(), kMsgDisplayCommand, 19, 3);
        closed->ShowCapturedImage(still.string());
        closed->ShowHtmlFile(still.string());
    }
    ASSERT_TRUE(pumpUntilPostedDelivered());
    EXPECT_TRUE(allGone());
    EXPECT_TRUE(boxes->texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Viewer, ViewerClose, ::testing::ValuesIn(kCloseWays),
    [](const auto& info) { return std::string(info.param.name); });

// The Cam key's Save As was up when the viewer closed under it (the register control closed it): the
// still is taken from no frame, so no file is written, an existing one is kept, and a box says so.
struct StillFormatCase {
    const char* name;
    int radio;
};

void PrintTo(const StillFormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class CamAcrossClose : public ViewerOwnedWindows, public ::testing::WithParamInterface<StillFormatCase> { };

TEST_P(CamAcrossClose, SavesNothingAndSaysSo)
{
    AllFormatViewerDlg* dlg = openViewer();
    ASSERT_NE(dlg, nullptr);
    auto* radio = dlg->findChild<QAbstractButton*>(QString::number(GetParam().radio));
    ASSERT_NE(radio, nullptr);
    radio->click();
    CHandsetDlg* phone = showHandset();
    ASSERT_NE(phone, nullptr);
    const fs::path kept = env.root() / "kept.still";
    std::ofstream(kept) << "an earlier still";
    {
        DialogAcrossAction dialog([this] { closeTogether(); }, kept.string());
        ASSERT_NO_FATAL_FAILURE(pressCam(phone));
        ASSERT_EQ(dialog.asked, 1);
    }
    ASSERT_TRUE(dlg->closed());
    ASSERT_TRUE(pumpUntil([&] { return !boxes->texts().empty(); }))
        << "a still that saved nothing said nothing";
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ platform::saveFailedText(kept.string(), ENODATA) });
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier still")
        << "an empty still over it";
    EXPECT_FALSE(phone->isVisible());

    // The handset went with the viewer; its key reached some other way asks for no file.
    boxes->clear();
    const fs::path fresh = env.root() / "fresh.still";
    DialogAcrossAction dialog([] {}, fresh.string());
    phone->onKey(kCamKey);
    EXPECT_EQ(dialog.asked, 0);
    EXPECT_FALSE(fs::exists(fresh));
    ASSERT_TRUE(pumpUntilPostedDelivered());
    EXPECT_TRUE(boxes->texts().empty());
}

const StillFormatCase kStillFormats[] = { { "Bmp", 1159 }, { "Jpeg", 1160 }, { "Raw", 1161 } };

INSTANTIATE_TEST_SUITE_P(Handset, CamAcrossClose, ::testing::ValuesIn(kStillFormats),
    [](const auto& info) { return std::string(info.param.name); });

// The host's still export on a viewer that was closed with its close box: no Save As comes up for a
// still that could only be empty.
TEST_F(ViewerOwnedWindows, AClosedViewerTakesNoStill)
{
    AllFormatViewerDlg* dlg = openViewer();
    ASSERT_NE(dlg, nullptr);
    dlg->close();
    ASSERT_TRUE(dlg->closed());
    DialogAcrossAction dialog([] {}, (env.root() / "late.bmp").string());
    AllFormatImgCapure();
    EXPECT_EQ(dialog.asked, 0);
    EXPECT_FALSE(fs::exists(env.root() / "late.bmp"));
    ASSERT_TRUE(pumpUntilPostedDelivered());
    EXPECT_TRUE(boxes->texts().empty());
}

// A programmable capture series running at the close ends with the viewer, as its stop button ends
// it: no still from the closed engine, and no "Capture Done" for stills that were never written.
TEST_F(ViewerOwnedWindows, ASeriesOfStillsEndsWithTheViewer)
{
    AllFormatViewerDlg* dlg = openViewer();
    ASSERT_NE(dlg, nullptr);
    std::ofstream(base / "advcap.cfg") << "30\n5\n0\n";
    dlg->onCommand(1079);
    const QTimer* series = CaptureController::of(*dlg).advanceTimer();
    ASSERT_TRUE(series->isActive());
    const auto stills = [&] { return std::distance(fs::directory_iterator(base / "CapturedImage"), {}); };
    const auto taken = stills();
    dlg->close();
    ASSERT_TRUE(pumpUntil([&] { return !series->isActive(); }));
    ASSERT_TRUE(pumpUntilPostedDelivered());
    EXPECT_TRUE(boxes->texts().empty());
    EXPECT_EQ(stills(), taken);
}

} // namespace
} // namespace lumera
