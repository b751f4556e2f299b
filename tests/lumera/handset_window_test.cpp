// The handset simulator on the simulated sensor's viewer: created hidden, shown by a handed-over
// function file, keys that send chapters the sensor's registers show, a screen drawn off the UI
// thread, one drawing at a time, the Cam key with and without the still capture, the skin.
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "lumera/analysis/handset_dlg.h"
#include "lumera/analysis/shaped_window_skin.h"
#include "lumera/capture_engine.h"
#include "outside/rbuscore/sim_sensor.h"
#include "plinth/plinth.h"
#include "tests/lumera/analysis_fixture.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;
using test::AnalysisViewerTest;
using zt::test::pumpUntil;

class HandsetWindow : public AnalysisViewerTest {
protected:
    CHandsetDlg* handset() const
    {
        ViewerToolWindow* window = viewer() ? viewer()->tool(ViewerTool::HandsetSimulator) : nullptr;
        return window ? dynamic_cast<CHandsetDlg*>(window->widget()) : nullptr;
    }
    std::string phoneFile()
    {
        const fs::path path = env.root() / "phone.txt";
        std::ofstream(path) << "@@ Flat 0 1\n42 5000 3\n@@@ Bars 0 2\n42 5000 1\n";
        return path.string();
    }
    // A drawing runs at the lowest priority, which a busy machine serves last: there one takes
    // seconds, at times more than the shared limit, so the wait for it has a longer one.
    static bool drawn(const CHandsetDlg* dlg)
    {
        return pumpUntil([dlg] { return dlg->ready(); }, std::chrono::minutes(2));
    }
    void press(CHandsetDlg* dlg, int id)
    {
        auto* key = dlg->findChild<QAbstractButton*>(QString::number(id));
        ASSERT_NE(key, nullptr) << id;
        QTest::mouseClick(key, Qt::LeftButton);
    }
};

TEST_F(HandsetWindow, AHandedOverFileShowsItsMenuAndCenterSendsTheChapter)
{
    ASSERT_NE(openViewer(), nullptr);
    CHandsetDlg* dlg = handset();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->size(), QSize(380, 750));
    // The skin's white corners are cut out of the window, its body and screen are not.
    const QRegion shape = dlg->mask();
    for (const QPoint corner : { QPoint(0, 0), QPoint(379, 0), QPoint(0, 749), QPoint(379, 749), QPoint(12, 12),
             QPoint(367, 737) })
        EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
    for (const QPoint body : { QPoint(190, 375), QPoint(9, 375), QPoint(190, 9), QPoint(60, 130), QPoint(200, 520) })
        EXPECT_TRUE(shape.contains(body)) << body.x() << "," << body.y();

    viewer()->tool(ViewerTool::HandsetSimulator)->loadFunctionFile(phoneFile(), "Phone");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->shownFlag());
    EXPECT_EQ(dlg->menu().selection(), 1);
    // The screen is composed on the drawing thread and reaches the window.
    ASSERT_TRUE(drawn(dlg));
    const QImage first = dlg->screen();
    EXPECT_EQ(first.pixel(10, 26), qRgb(0x14, 0x14, 0x14));

    press(dlg, 1142);
    EXPECT_EQ(ReadRBUS(outside::SimSensor::SensorId, outside::simreg::kPattern), 1);
    press(dlg, 1139);
    ASSERT_TRUE(drawn(dlg));
    press(dlg, 1142);
    EXPECT_EQ(ReadRBUS(outside::SimSensor::SensorId, outside::simreg::kPattern), 3);
    // The frame under the menu follows the flat picture.
    waitFrames(3);
    ASSERT_TRUE(drawn(dlg));
    press(dlg, 1140);
    ASSERT_TRUE(drawn(dlg));
    EXPECT_NE(dlg->screen(), first);

    press(dlg, 1079); // Power
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(HandsetWindow, OneDrawingAtATime)
{
    ASSERT_NE(openViewer(), nullptr);
    CHandsetDlg* dlg = handset();
    ASSERT_NE(dlg, nullptr);
    dlg->AddRegisterFile(phoneFile(), "Phone");
    const int started = dlg->drawsStarted();
    EXPECT_FALSE(dlg->ready());
    // Keys handled before the drawing is shown start no second drawing.
    dlg->onKey(1140);
    dlg->onKey(1139);
    EXPECT_EQ(dlg->drawsStarted(), started);
    ASSERT_TRUE(drawn(dlg));
    dlg->onKey(1140);
    EXPECT_EQ(dlg->drawsStarted(), started + 1);
    ASSERT_TRUE(drawn(dlg));
}

TEST_F(HandsetWindow, TheCamKeyRunsTheStillCaptureWhenThereIsOne)
{
    ASSERT_NE(openViewer(), nullptr);
    CHandsetDlg* dlg = handset();
    ASSERT_NE(dlg, nullptr);
    dlg->AddRegisterFile(phoneFile(), "Phone");
    press(dlg, 1141);
    EXPECT_EQ(dlg->statusMessage(), "Still capture is not available");
    EXPECT_TRUE(boxes->texts().empty());
    int captures = 0;
    AllFormatViewerDlg* owner = nullptr;
    registerViewerCommand(1081, [&](AllFormatViewerDlg& viewer) {
        ++captures;
        owner = &viewer;
    });
    press(dlg, 1141);
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(owner, viewer());
}

TEST_F(HandsetWindow, DraggingTheBodyMovesTheWindow)
{
    ASSERT_NE(openViewer(), nullptr);
    CHandsetDlg* dlg = handset();
    ASSERT_NE(dlg, nullptr);
    dlg->show();
    dlg->move(100, 100);
    const QPoint before = dlg->pos();
    dlg->skin().mousePress(QPoint(500, 500));
    dlg->skin().mouseMove(QPoint(530, 520));
    dlg->skin().mouseRelease();
    dlg->skin().mouseMove(QPoint(600, 600)); // not dragging any more
    EXPECT_EQ(dlg->pos(), before + QPoint(30, 20));
    EXPECT_FALSE(dlg->skin().dragging());
}

TEST(ShapedWindowSkin, RegionsFollowTheOpaqueRunsOfEveryPicture)
{
    QImage deep(6, 2, QImage::Format_RGB32);
    deep.fill(Qt::white);
    deep.setPixel(1, 0, qRgb(1, 2, 3));
    deep.setPixel(2, 0, qRgb(1, 2, 3));
    deep.setPixel(4, 0, qRgb(9, 9, 9));
    deep.setPixel(5, 1, qRgb(9, 9, 9));
    const QRegion region = ShapedWindowSkin::BuildRegion(deep, qRgb(255, 255, 255));
    EXPECT_EQ(region, QRegion(1, 0, 2, 1) + QRegion(4, 0, 1, 1) + QRegion(5, 1, 1, 1));
    // A palette picture is shaped by the colours of its pixels the same way.
    EXPECT_EQ(ShapedWindowSkin::BuildRegion(deep.convertToFormat(QImage::Format_Indexed8), qRgb(255, 255, 255)),
        region);
    EXPECT_TRUE(ShapedWindowSkin::BuildRegion(QImage(), qRgb(255, 255, 255)).isNull());
}

} // namespace
} // namespace lumera
