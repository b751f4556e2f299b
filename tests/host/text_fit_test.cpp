// Every window the host opens through the libraries' exports shows each of its texts whole, at the
// host's font, with the sample files.
#include <filesystem>
#include <functional>
#include <set>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include "host/register_dialog.h"
#include "tests/host/host_menu_fixture.h"
#include "tests/support/text_fit.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSamples = ZT_SAMPLE_DIR;

// What a user does in a new window before reading it: leaves it in each state a user reads and
// checks it in each. Most windows are read as they open.
using Use = std::function<void(QWidget& window, const std::function<void()>& check)>;

void readAsOpened(QWidget&, const std::function<void()>& check)
{
    check();
}

// The register control lists a function's registers once it is chosen, and a register's bits once
// its row is clicked: every function is chosen and every row clicked, so each cell shows.
void readEveryRegister(QWidget& window, const std::function<void()>& check)
{
    auto* tree = window.findChild<QTreeWidget*>("1008");
    auto* list = window.findChild<QTreeWidget*>("1001");
    if (!tree || !list || tree->topLevelItemCount() == 0)
        return check();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        tree->setCurrentItem(*it);
        QApplication::processEvents();
        if (list->topLevelItemCount() == 0)
            check();
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            list->scrollToItem(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            list->scrollToTop();
            // Views lay out their scroll ranges from posted events.
            QApplication::processEvents();
            check();
        }
    }
}

// The register dialog tells each access's result on a line of its own, read after a read of a
// sensor register, a read and a write of the longest numbers, and each error. A window manager may
// keep a shown window at the size it opened with: the dialog is held at it.
void readEveryResult(QWidget& window, const std::function<void()>& check)
{
    auto* dialog = dynamic_cast<host::RegisterDialog*>(&window);
    if (!dialog)
        return check();
    check();
    dialog->setFixedSize(dialog->size());
    const auto click = [&](QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        check();
    };
    dialog->registerEdit()->setText("3800");
    click(dialog->readButton());
    for (QLineEdit* edit : {dialog->deviceEdit(), dialog->registerEdit(), dialog->valueEdit(), dialog->maskEdit()})
        edit->setText("FFFFFFFF");
    click(dialog->readButton());
    dialog->valueEdit()->setText("FFFFFFFF");
    click(dialog->writeButton());
    dialog->valueEdit()->setText("X");
    click(dialog->writeButton());
    dialog->maskEdit()->setText("X");
    click(dialog->readButton());
}

Use use(const std::string& name)
{
    if (name == "ZTRegDBCtl" || name == "ZTRegDBCtlMLD" || name == "ZTRegDBCtlMLD1")
        return readEveryRegister;
    if (name == "ReadRBUSMP" || name == "WriteRBUSMP")
        return readEveryResult;
    return readAsOpened;
}

// Texts that may legitimately run past their space, each with why.
bool exempt(const QWidget& widget)
{
    // The host's own notification log grows without bound; its lines scroll, and it is no
    // library's window.
    return widget.objectName() == "notifications";
}

class TextFit : public zt::test::HostMenuTest, public testing::WithParamInterface<std::string> {};

TEST_P(TextFit, EveryTextShowsWhole)
{
    std::vector<zt::test::TextFitFault> faults;
    std::set<QWidget*> seen;
    // A fault seen in several states of a window is told once.
    std::set<std::string> told;
    const auto read = [&](QWidget& top) {
        if (!seen.insert(&top).second)
            return;
        use(GetParam())(top, [&] {
            for (const zt::test::TextFitFault& fault : zt::test::textFitFaults(top, exempt))
                if (told.insert(zt::test::describe({fault})).second)
                    faults.push_back(fault);
        });
    };

    // Modal windows are checked while they run.
    ASSERT_TRUE(openWindow(GetParam(), read));

    read(*window);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !existedBefore(top) && !qobject_cast<QMenu*>(top))
            read(*top);
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
}

INSTANTIATE_TEST_SUITE_P(HostMenu, TextFit, testing::ValuesIn(zt::test::windowNames(kSamples)),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
