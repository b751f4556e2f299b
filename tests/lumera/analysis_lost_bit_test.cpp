// The lost-bit check: result texts for given masks, a check on the simulated sensor's next frame,
// one answer for two presses, and a closed dialog that lets the test run without an answer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "ImageProc/ImgProc/raw_samples.h"
#include "lumera/analysis/lost_bit_check_dlg.h"
#include "lumera/capture_engine.h"
#include "lumera/lumera_exports.h"
#include "platform/core/messages.h"
#include "tests/lumera/analysis_fixture.h"

namespace lumera {
namespace {

using namespace std::chrono_literals;
using test::AnalysisViewerTest;
using zt::test::pumpFor;
using zt::test::pumpUntil;

TEST(LostBitResultText, MasksGiveTheLinesThatFailed)
{
    struct Case {
        unsigned mask;
        const char* text;
    };
    // Bit n of the mask stands for line Dn and the text prints D7 first, so 0x81 (1000 0001) puts
    // a 1 at both ends. In 0x140 bit 8 is dropped and bit 6 alone leaves D6:1.
    const Case cases[] = {
        { 0x00, "Perfect!!... All Connections are OK" },
        { 0x81, "Fail: D7:1 D6:0 D5:0 D4:0 D3:0 D2:0 D1:0 D0:1" },
        { 0xFF, "Fail: D7:1 D6:1 D5:1 D4:1 D3:1 D2:1 D1:1 D0:1" },
        { 0x02, "Fail: D7:0 D6:0 D5:0 D4:0 D3:0 D2:0 D1:1 D0:0" },
        { 0x140, "Fail: D7:0 D6:1 D5:0 D4:0 D3:0 D2:0 D1:0 D0:0" }, // only the eight lines count
    };
    for (const Case& c : cases)
        EXPECT_EQ(LostBitResultText(c.mask), c.text) << c.mask;
}

TEST(LostBitResultText, AFrameOfEqualBytesFailsEveryLine)
{
    // No bit changes from one byte to the next, so a line counts as failed whether it rests high
    // or low: 0x5A has four ones and four zeros, yet all eight lines are reported.
    std::vector<std::uint8_t> frame(640, 0x5A);
    EXPECT_EQ(LostBitResultText(static_cast<unsigned>(imgproc::FindStuckDataBits(frame.data(), 640))),
        "Fail: D7:1 D6:1 D5:1 D4:1 D3:1 D2:1 D1:1 D0:1");
}

class LostBitCheck : public AnalysisViewerTest {
protected:
    // Returns null when the viewer or the tool does not open, so the tests assert the pointer
    // before they use it.
    CLostBitCheckDlg* open()
    {
        if (!openViewer() || OpenAnalyTool(4) == 0)
            return nullptr;
        return toolDialog<CLostBitCheckDlg>(ViewerTool::LostBitCheck);
    }
    QLabel* result(CLostBitCheckDlg* dlg) const { return dlg->findChild<QLabel*>("1175"); }
};

TEST_F(LostBitCheck, ResultMessageShowsItsText)
{
    CLostBitCheckDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(result(dlg)->text().isEmpty());
    // The send returns after the dialog has handled the message, so the label can be read at once
    // without pumping events.
    platform::sendMessage(dlg->messageHandle(), kMsgLostBit, 0x81, 0);
    EXPECT_EQ(result(dlg)->text(), "Fail: D7:1 D6:0 D5:0 D4:0 D3:0 D2:0 D1:0 D0:1");
    platform::sendMessage(dlg->messageHandle(), kMsgLostBit, 0, 0);
    EXPECT_EQ(result(dlg)->text(), "Perfect!!... All Connections are OK");
}

TEST_F(LostBitCheck, TwoPressesBeforeAFrameGiveOneAnswerFromTheNextFrame)
{
    CLostBitCheckDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    // Frames have to stand still before the clicks, or one arriving between them could answer the
    // first press separately.
    pauseFrames();
    QWidget* button = dlg->findChild<QWidget*>("1079");
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    // The request word is a flag, not a counter: the second press leaves it at 1, so one frame
    // settles both.
    EXPECT_EQ(word(vs::kLostBitRequest), 1);
    // No frames: the request stays and the text stays.
    pumpFor(200ms);
    EXPECT_EQ(word(vs::kLostBitRequest), 1);
    EXPECT_TRUE(result(dlg)->text().isEmpty());

    // A marker in the result word: finding it changed later proves that the check on the resumed
    // frame wrote a new mask.
    state().set(vs::kLostBitResult, 0x1234);
    platform::sendMessage(GetpZViewCtrl(), kMsgDisplayCommand, 19, 33); // resume
    ASSERT_TRUE(pumpUntil([&] { return !result(dlg)->text().isEmpty(); }));
    EXPECT_EQ(word(vs::kLostBitRequest), 0);
    const int mask = word(vs::kLostBitResult);
    EXPECT_NE(mask, 0x1234);
    EXPECT_EQ(result(dlg)->text().toStdString(), LostBitResultText(static_cast<unsigned>(mask)));
    // The simulated sensor's YUV frame moves every line.
    EXPECT_EQ(result(dlg)->text(), "Perfect!!... All Connections are OK");
}

TEST_F(LostBitCheck, AfterCloseThePendingTestRunsWithoutAnAnswer)
{
    CLostBitCheckDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    // Puts a failure text in the label. The sensor's frame would answer with the success text, so
    // an answer that still arrived would show as a change.
    platform::sendMessage(dlg->messageHandle(), kMsgLostBit, 0x81, 0);
    const QString before = result(dlg)->text();
    pauseFrames();
    QTest::mouseClick(dlg->findChild<QWidget*>("1079"), Qt::LeftButton);
    platform::sendMessage(dlg->messageHandle(), platform::WM_CLOSE, 0, 0);
    EXPECT_FALSE(dlg->isVisible());
    state().set(vs::kLostBitResult, 0x1234);
    platform::sendMessage(GetpZViewCtrl(), kMsgDisplayCommand, 19, 33);
    // The wait watches the request word because the label gives no sign once the dialog is closed.
    ASSERT_TRUE(pumpUntil([&] { return word(vs::kLostBitRequest) == 0; }));
    EXPECT_NE(word(vs::kLostBitResult), 0x1234);
    // Leaves time for a late result message before the label is compared.
    pumpFor(200ms);
    EXPECT_EQ(result(dlg)->text(), before);
}

} // namespace
} // namespace lumera
