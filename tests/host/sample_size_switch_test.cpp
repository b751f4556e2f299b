// The sample panel and the sample register script switch the simulated sensor's output size, used
// from the host as a new user does while the viewer's live preview runs: the viewer is told each new
// size ("ZT VCam" 16) and its preview goes on with frames of that size.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/core/shared_block.h"
#include "tests/host/host_menu_fixture.h"
#include "tests/support/wait.h"

namespace {

// Words of the viewer's state in the camera's settings block.
constexpr int kWidthWord = 130;
constexpr int kHeightWord = 131;
constexpr int kProcessedFramesWord = 184;

class SampleSizeSwitch : public zt::test::HostMenuTest {
protected:
    // Opens the table's window `name` and gives it once it is shown: the top-level window other than
    // the host that holds a control of the id; nullptr when none came.
    QWidget* openShown(const std::string& name, const char* id)
    {
        if (!openWindow(name, [](QWidget&) {}))
            return nullptr;
        QWidget* shown = nullptr;
        zt::test::pumpUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top != window.get() && top->findChild<QWidget*>(id) != nullptr)
                    shown = top;
            return shown != nullptr;
        });
        return shown;
    }

    int word(int n)
    {
        if (!settings_)
            settings_ = platform::SharedBlock::openExisting("xxxx_VCam_Register");
        if (!settings_ || settings_->size() < 128 + std::size_t(n + 1) * 4)
            return -1;
        std::int32_t v = 0;
        std::memcpy(&v, static_cast<const std::uint8_t*>(settings_->data()) + 128 + n * 4, 4);
        return v;
    }

    bool hostNoticed(const QString& line) const
    {
        const QAbstractItemModel& model = *window->statusList()->model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, 0).data().toString().startsWith(line))
                return true;
        return false;
    }

    static QString sizeNotice(int w, int h)
    {
        const int lParam = h << 16 | w;
        return QString("ZT VCam wParam=16 (0x10) lParam=%1 (0x%2)")
            .arg(lParam)
            .arg(QString::number(lParam, 16).toUpper());
    }

    // The viewer was told w x h, and the preview processes frames of that size: more than a few after
    // the words took the size, so not only frames that were under way.
    void expectLiveAt(int w, int h)
    {
        EXPECT_TRUE(zt::test::pumpUntil([&] { return hostNoticed(sizeNotice(w, h)); }))
            << "the host was told " << w << " x " << h;
        ASSERT_TRUE(zt::test::pumpUntil([&] { return word(kWidthWord) == w && word(kHeightWord) == h; }))
            << "the viewer's size words hold " << word(kWidthWord) << " x " << word(kHeightWord);
        const int processed = word(kProcessedFramesWord);
        EXPECT_TRUE(zt::test::pumpUntil([&] { return word(kProcessedFramesWord) >= processed + 5; }))
            << "the preview stands still at " << w << " x " << h;
    }

    void openViewer()
    {
        ASSERT_TRUE(open("ZTAllFormatView"));
        ASSERT_TRUE(zt::test::pumpUntil([&] { return word(kProcessedFramesWord) > 0; }))
            << "the preview runs";
    }

private:
    std::unique_ptr<platform::SharedBlock> settings_;
};

TEST_F(SampleSizeSwitch, OutputPanelKeepsThePreviewLiveAtEverySize)
{
    openViewer();
    QWidget* panel = openShown("OpenTabrin_view", "1424");
    ASSERT_NE(panel, nullptr);
    auto* sizes = panel->findChild<QComboBox*>("1424");
    ASSERT_NE(sizes, nullptr);
    struct Size {
        int index, width, height;
    };
    for (const Size& s : { Size{ 2, 1920, 1080 }, Size{ 1, 1280, 720 }, Size{ 0, 640, 480 } }) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        sizes->setFocus();
        while (sizes->currentIndex() != s.index)
            QTest::keyClick(sizes, sizes->currentIndex() < s.index ? Qt::Key_Down : Qt::Key_Up);
        expectLiveAt(s.width, s.height);
    }
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
}

TEST_F(SampleSizeSwitch, SampleScriptKeepsThePreviewLiveAtEachSize)
{
    openViewer();
    QWidget* tool = openShown("ZTDSTessel", "1059");
    ASSERT_NE(tool, nullptr);
    auto* tree = tool->findChild<QTreeWidget*>("0");
    auto* run = tool->findChild<QPushButton*>("1059");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(run, nullptr);
    const auto tick = [&](const char* flag) {
        const auto found = tree->findItems(flag, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << flag;
        for (QTreeWidgetItem* p = found.front()->parent(); p != nullptr; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(found.front());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.front()).center());
    };
    tick("QVGA");
    QTest::mouseClick(run, Qt::LeftButton);
    expectLiveAt(320, 240);
    tick("VGA");
    QTest::mouseClick(run, Qt::LeftButton);
    expectLiveAt(640, 480);
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
}

} // namespace
