// The function bars dialog: one bar per ".cfg" file of a folder, sends per position, layout.
#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "outside/rbuscore/sim_sensor.h"
#include "plinth/plinth.h"
#include "tessel/funcdlg/func_ctrl_bars_dlg.h"
#include "tessel/funcdlg/func_dlg_openers.h"
#include "tessel/ui/shaded_button.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/support/text_fit.h"

namespace {

namespace fs = std::filesystem;

using outside::simreg::kGain;

class FuncBarsDlgTest : public zt::test::SensorTest {
protected:
    FuncBarsDlgTest() : SensorTest([] { zt::test::qtApp(); }) {}
    ~FuncBarsDlgTest() override { delete dlg.data(); }

    CFuncCtrlBarsDlg* open(const fs::path& dir)
    {
        dlg = CFuncCtrlBarsDlg::CreateModeless(nullptr, dir.string(), 0);
        dlg->show();
        return dlg.data();
    }
    const CFuncCtrlBarsDlg::BarRow& row(const std::string& title)
    {
        for (const auto& r : dlg->rows())
            if (r->group->title().toStdString() == title)
                return *r;
        ADD_FAILURE() << title;
        return *dlg->rows().front();
    }

    QPointer<CFuncCtrlBarsDlg> dlg;
};

TEST_F(FuncBarsDlgTest, OneRowPerCfgFileTitledByItsName)
{
    writeFile("gamma.cfg", "@@ a\n42 350a 1\n");
    writeFile("wnd.cfg", "@@ b\n42 350a 2\n");
    writeFile("notes.txt", "@@ c\n");
    open(folder);
    ASSERT_EQ(dlg->rows().size(), 2u);
    std::set<std::string> titles, ids;
    for (const auto& r : dlg->rows()) {
        titles.insert(r->group->title().toStdString());
        ids.insert(r->bar->objectName().toStdString());
    }
    EXPECT_EQ(titles, (std::set<std::string>{"gamma", "wnd"}));
    EXPECT_EQ(ids, (std::set<std::string>{"16", "17"}));
    EXPECT_EQ(dlg->rows()[0]->bar->objectName(), "16");
}

TEST_F(FuncBarsDlgTest, BarStartsInTheMiddleAndSendsThePositionsChapter)
{
    setReg(kGain, 0x11);
    writeFile("five.cfg", "@@ A\n42 350a 1\n@@ B\n42 350a 2\n@@ C\n42 350a 3\n@@ D\n42 350a 4\n@@ E\n42 350a 5\n");
    writeFile("lead.cfg", "42 350a 70\n@@ First\n42 350a 71\n@@ Second\n42 350a 72\n");
    open(folder);
    const auto& five = row("five");
    EXPECT_EQ(five.bar->value(), 2);
    EXPECT_EQ(five.label->text(), "C");
    EXPECT_EQ(reg(kGain), 0x11) << "nothing is sent at start-up";
    five.bar->setValue(4);
    EXPECT_EQ(five.label->text(), "E");
    EXPECT_EQ(reg(kGain), 5);

    const auto& lead = row("lead");
    lead.bar->setValue(0);
    EXPECT_EQ(lead.label->text(), "First");
    EXPECT_EQ(reg(kGain), 0x70) << "position 0 sends chapter 1: the lines before the first title";
}

// A window lower than its rows need: the rows keep 48 pixels and scroll, so every bar stays within reach.
TEST_F(FuncBarsDlgTest, RowsAreAtLeast48PixelsHighAndScroll)
{
    for (int i = 0; i < 10; ++i) {
        const std::string number = std::to_string(i);
        writeFile("f" + number + ".cfg", "@@ a\n@@ b\n");
    }
    open(folder);
    dlg->resize(300, 400);
    QApplication::processEvents();
    std::vector<int> tops;
    for (const auto& r : dlg->rows())
        tops.push_back(r->group->geometry().top());
    std::sort(tops.begin(), tops.end());
    ASSERT_EQ(tops.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tops[std::size_t(i)], 48 + 48 * i);
    EXPECT_EQ(zt::test::describe(zt::test::unreachableControls(*dlg)), "");
}

// More bars than a screen holds open within the screen, in the order of their file names: their rows
// give up height down to 48 pixels, and scroll below that.
TEST_F(FuncBarsDlgTest, ManyBarsOpenWithinTheScreenInNameOrder)
{
    for (const int count : {18, 30}) {
        const fs::path bars = folder / ("bars" + std::to_string(count));
        fs::create_directories(bars);
        std::vector<std::string> titles;
        for (int i = 1; i <= count; ++i)
            titles.push_back((i < 10 ? "bar0" : "bar") + std::to_string(i));
        // Made in an order of their own, which the folder may keep.
        for (int i = 0; i < count; ++i)
            writeFile((fs::path(bars.filename()) / (titles[std::size_t(i * 7 % count)] + ".cfg")).string(),
                      "@@ Low\n42 350a 1\n@@ High\n42 350a 2\n");
        // As the export opens it without a parent: a window of its own.
        dlg = dynamic_cast<CFuncCtrlBarsDlg*>(platform::widgetFromHandle(tessel::funcdlg::openBars(0, 0, bars.string(), 0)));
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        std::vector<std::string> shown;
        for (const auto& r : dlg->rows()) {
            shown.push_back(r->group->title().toStdString());
            EXPECT_GE(r->group->height(), 48) << count;
        }
        EXPECT_EQ(shown, titles);
        const QRect area = dlg->screen()->availableGeometry();
        EXPECT_LE(dlg->frameGeometry().height(), area.height()) << count;
        EXPECT_TRUE(area.contains(dlg->frameGeometry())) << count;
        EXPECT_EQ(zt::test::describe(zt::test::unreachableControls(*dlg)), "") << count;
        delete dlg.data();
    }
}

// The "Default" buttons keep their place and 36-pixel width whatever face stands in for Arial, and
// their captions show whole in them.
TEST_F(FuncBarsDlgTest, DefaultCaptionsShowWholeInTheirButtons)
{
    writeFile("gamma.cfg", "@@ Low\n@@ High\n");
    writeFile("wnd.cfg", "@@ Small\n@@ Large\n");
    for (const char* face : {"DejaVu Sans", "DejaVu Sans Mono"}) {
        QFont::insertSubstitution("Arial", face);
        open(folder);
        for (int height : {400, 150}) {
            dlg->resize(400, height);
            for (const auto& r : dlg->rows()) {
                EXPECT_EQ(r->defaultButton->x(), 6);
                EXPECT_EQ(r->defaultButton->width(), 36);
            }
            // The dialog's other texts are in the application's font, which the host sets.
            std::vector<zt::test::TextFitFault> faults = zt::test::textFitFaults(*dlg);
            std::erase_if(faults, [](const zt::test::TextFitFault& f) { return f.text != "Default"; });
            EXPECT_EQ(zt::test::describe(faults), "") << face << " " << height;
        }
        delete dlg.data();
        QFont::removeSubstitutions("Arial");
    }
}

// Each bar shows the name at its position: the longest name and the longest file name show whole at
// the size the window opens with.
TEST_F(FuncBarsDlgTest, TheLongestNamesShowWholeAsTheWindowOpens)
{
    writeFile("gamma.cfg",
              "@@ Low\n"
              "@@ Colour bars over a grey ramp with the moving mark in the lower half and the cut-out at the centre\n"
              "@@ High\n");
    writeFile("exposure, gain and white balance for the low light test chart at thirty frames a second in the dark room.cfg",
              "@@ Short\n");
    open(folder);
    for (const auto& r : dlg->rows()) {
        for (int position = r->bar->minimum(); position <= r->bar->maximum(); ++position) {
            r->bar->setValue(position);
            const auto faults = zt::test::textFitFaults(*dlg);
            EXPECT_EQ(zt::test::describe(faults), "") << r->group->title().toStdString() << " " << position;
        }
    }
}

TEST_F(FuncBarsDlgTest, FileWithoutTitlesAndAnEmptyFolder)
{
    writeFile("empty.cfg", "42 350a 1\n");
    open(folder);
    ASSERT_EQ(dlg->rows().size(), 1u);
    EXPECT_EQ(dlg->rows()[0]->bar->maximum(), 0);
    EXPECT_EQ(dlg->rows()[0]->label->text(), "");
    delete dlg.data();
    fs::create_directories(folder / "none");
    open(folder / "none");
    EXPECT_TRUE(dlg->rows().empty());
}

TEST_F(FuncBarsDlgTest, ShippedBarsReachTheSensor)
{
    open(fs::path(ZT_SOURCE_DIR) / "data/functions/bars");
    ASSERT_EQ(dlg->rows().size(), 3u);
    row("gain").bar->setValue(3);
    EXPECT_EQ(reg(kGain), 0x80);
    row("pattern").bar->setValue(1);
    EXPECT_EQ(reg(0x5000), 1);
    row("exposure").bar->setValue(4);
    EXPECT_EQ(reg(0x3500), 4);
}

}  // namespace
