// The register control's function popup and the function list dialog it opens for a sample setting,
// opened as a user opens them from the host while the viewer's live preview runs: each draws its
// face, and each of its texts shows in what is drawn.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "tests/host/host_menu_fixture.h"
#include "tests/support/text_fit.h"
#include "tests/support/wait.h"
#include "tests/support/window_face.h"

namespace {

using WindowsDrawn = zt::test::HostMenuTest;

// The shown window that holds a control of the id (a control keeps its id as its object name), not
// in a window of its own that the window owns.
QWidget* shownWindowWith(const char* controlId)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            for (const QWidget* control : top->findChildren<QWidget*>(controlId))
                if (control->window() == top)
                    return top;
    return nullptr;
}

// Each text the window draws lies on drawn pixels of its grab; gives the texts.
QStringList checkTextsInGrab(QWidget& window, const QImage& face)
{
    QStringList texts;
    for (const zt::test::ShownText& shown : zt::test::shownTexts(window)) {
        texts << shown.text;
        EXPECT_FALSE(zt::test::looksBlank(face.copy(shown.box)))
            << shown.widget.toStdString() << " \"" << shown.text.toStdString() << "\" is not in the grab";
    }
    return texts;
}

TEST_F(WindowsDrawn, FunctionPopupAndSampleFunctionListDrawWhileThePreviewRuns)
{
    ASSERT_TRUE(open("ZTAllFormatView"));
    ASSERT_TRUE(zt::test::pumpUntil([] { return shownWindowWith("1156") != nullptr; }))
        << "the viewer runs its preview";
    ASSERT_TRUE(open("ZTRegDBCtlMLD"));
    // The control fills its tree once it has found the sensor's database.
    const auto testPattern = [] {
        QWidget* control = shownWindowWith("1008");
        auto* tree = control ? control->findChild<QTreeWidget*>("1008") : nullptr;
        return tree ? tree->findItems("Test Pattern", Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem*>();
    };
    zt::test::pumpUntil([&] { return !testPattern().isEmpty(); });
    QWidget* control = shownWindowWith("1008");
    ASSERT_NE(control, nullptr);
    auto* tree = control->findChild<QTreeWidget*>("1008");
    ASSERT_NE(tree, nullptr);
    const QList<QTreeWidgetItem*> found = testPattern();
    ASSERT_EQ(found.size(), 1) << "the sample database is loaded";
    tree->scrollToItem(found.front());

    // The popup runs its own loop: it is read while it is up, then its sample setting is chosen.
    QImage menuFace;
    QStringList menuTexts;
    QTimer popupUp;
    QObject::connect(&popupUp, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        popupUp.stop();
        QTest::qWait(200);
        menuFace = menu->grab().toImage();
        menuTexts = checkTextsInGrab(*menu, menuFace);
        for (QAction* action : menu->actions())
            if (action->text() == "Sample -Colour bars")
                menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    popupUp.start(20);
    // A right click: the window system follows the press with a context menu event.
    const QPoint at = tree->visualItemRect(found.front()).center();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &rightClick);
    popupUp.stop();
    ASSERT_FALSE(menuFace.isNull()) << "the function popup came up";
    EXPECT_FALSE(zt::test::looksBlank(menuFace));
    for (const char* text : {"Function Ctrl", "Help -Colour bars", "Help viewer 4", "Sample -Colour bars", "Sample Setting 4"})
        EXPECT_TRUE(menuTexts.contains(text)) << text << " in " << menuTexts.join("|").toStdString();

    zt::test::pumpUntil([] {
        QWidget* list = shownWindowWith("1005");
        auto* functions = list ? list->findChild<QTreeWidget*>("1005") : nullptr;
        return functions && functions->topLevelItemCount() > 0;
    });
    QWidget* list = shownWindowWith("1005");
    ASSERT_NE(list, nullptr) << "the sample setting opened the function list";
    ASSERT_NE(list, control);
    const QImage listFace = list->grab().toImage();
    EXPECT_FALSE(zt::test::looksBlank(listFace));
    const QStringList listTexts = checkTextsInGrab(*list, listFace);
    auto* functions = list->findChild<QTreeWidget*>("1005");
    ASSERT_NE(functions, nullptr);
    ASSERT_GT(functions->topLevelItemCount(), 0);
    QStringList expected{"Function Name", "Reg#", "Refr", "Modi"};
    for (int row = 0; row < functions->topLevelItemCount(); ++row)
        if (!functions->visualItemRect(functions->topLevelItem(row)).isEmpty())
            expected << functions->topLevelItem(row)->text(0).trimmed() << functions->topLevelItem(row)->text(1);
    for (const QString& text : expected)
        EXPECT_TRUE(listTexts.contains(text)) << text.toStdString();
}

}  // namespace
