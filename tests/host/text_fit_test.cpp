// Every window the host opens through the libraries' exports shows each of its texts whole, at the
// host's font, with the sample files and with each value text at the widest value it can take, and
// lets a user reach each of its controls at the size it opens with, on every page; each window opens
// within the screen, on a desktop's, a laptop's and the smallest screen.
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include "host/register_dialog.h"
#include "stream/stream_player_dlg.h"
#include "tests/host/host_menu_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/text_fit.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSamples = ZT_SAMPLE_DIR;

// What a user does in a new window before reading it: leaves it in each state a user reads and
// checks it in each. Most windows are read as they open.
using Use = std::function<void(QWidget& window, const std::function<void()>& check)>;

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

// The script tool shows one page of its tab pane at a time: each page is chosen with its button.
void readEveryPage(QWidget& window, const std::function<void()>& check)
{
    check();
    // The edit page's own buttons share the page buttons' numbers: the page buttons are told by
    // their captions.
    const auto pageButton = [&](const char* caption) -> QPushButton* {
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        return nullptr;
    };
    for (const char* page : {"RBUS Ctl", "Run Option", "Edit"}) {
        if (QPushButton* button = pageButton(page)) {
            QTest::mouseClick(button, Qt::LeftButton);
            check();
        }
    }
}

// The viewer dialog's layouts change nothing but its size, so that more or less of its controls
// show: each is read, the controls it leaves out are reached in another.
void readEveryLayout(QWidget& window, const std::function<void()>& check)
{
    check();
    if (window.windowTitle() != "ZTSensor All Format Viewer Ver Jun06a")
        return;
    const QSize opened = window.size();
    // "All format Viewer Mode" and "Capturing Mode"
    for (const QSize layout : {QSize(560, 210), QSize(560, 410)}) {
        window.setFixedSize(layout);
        check();
    }
    window.setFixedSize(opened);
}

// A bar of the function bars shows the name of the setting at its position: each bar is moved
// through every position.
void readEveryPosition(QWidget& window, const std::function<void()>& check)
{
    check();
    for (QSlider* bar : window.findChildren<QSlider*>()) {
        const int kept = bar->value();
        for (int position = bar->minimum(); position <= bar->maximum(); ++position) {
            bar->setValue(position);
            check();
        }
        bar->setValue(kept);
    }
}

Use use(const std::string& name)
{
    if (name == "ZTRegDBCtl" || name == "ZTRegDBCtlMLD" || name == "ZTRegDBCtlMLD1")
        return readEveryRegister;
    if (name == "ReadRBUSMP" || name == "WriteRBUSMP")
        return readEveryResult;
    if (name == "ZTDSTessel" || name == "ZTDSTesselEx")
        return readEveryPage;
    if (name.rfind("ZTRegFunc4Ctl_N", 0) == 0)
        return readEveryPosition;
    return readEveryLayout;
}

// A text that shows a value, at the widest value it can take: the window (by title), the controls
// (by object name) and that text, where each '#' stands for the widest hexadecimal digit at the
// window's font.
struct WidestText {
    const char* window;
    std::vector<const char*> controls;
    const char* text;
};

const WidestText kWidestTexts[] = {
    // Selection corners and the full area are frame pixels; the engine takes frames up to 16384 on a side.
    {"Histogram Viewer", {"1205"}, "Area from (x:16384) (y:16384)"},
    {"Histogram Viewer", {"1206"}, "to (x:16384) (y:16384)"},
    {"DLI(Lost Bit)Check", {"1175"}, "Fail: D7:1 D6:1 D5:1 D4:1 D3:1 D2:1 D1:1 D0:1"},
    // Registers bound by a configuration file: 32 bits, a bit field's register in its high half.
    {"ZT Gamma 1.2.2",
     {"2053", "2054", "2055", "2056", "2057", "2058", "2059", "2060", "2061", "2062", "2063", "2064", "2065", "2066",
      "2067", "2068"},
     "####:####"},
    {"ZT Lens Correction 1.0", {"2033", "2034", "2035", "2036", "1348", "1349"}, "0x########"},
};

QString widestText(const WidestText& entry, const QFont& font)
{
    const QFontMetrics metrics(font);
    QChar widest = '0';
    for (const QChar digit : QStringLiteral("0123456789abcdef"))
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest))
            widest = digit;
    return QString::fromLatin1(entry.text).replace('#', widest);
}

// Shows each value text of the window at its widest value; false (and a failure) when a control
// of the table is missing.
bool showWidestTexts(QWidget& window)
{
    bool any = false;
    for (const WidestText& entry : kWidestTexts) {
        if (window.windowTitle() != entry.window)
            continue;
        for (const char* name : entry.controls) {
            auto* control = window.findChild<QWidget*>(name);
            if (auto* label = qobject_cast<QLabel*>(control))
                label->setText(widestText(entry, label->font()));
            else if (auto* button = qobject_cast<QAbstractButton*>(control))
                button->setText(widestText(entry, button->font()));
            else
                ADD_FAILURE() << entry.window << " has no label or button " << name;
            any = true;
            // Only the layouts run, from the control's up to the window's, as its new size calls
            // for: the window's own timers would put back what it shows now.
            for (QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget())
                if (w->layout())
                    w->layout()->activate();
        }
    }
    return any;
}

// Texts that may legitimately run past their space, each with why.
bool exempt(const QWidget& widget)
{
    // The host's own notification log grows without bound; its lines scroll, and it is no
    // library's window.
    return widget.objectName() == "notifications";
}

// A window of the table, read on a screen of the given size.
struct OnScreen {
    std::string window;
    QSize screen;
};

void PrintTo(const OnScreen& c, std::ostream* out)
{
    *out << c.window << " on " << c.screen.width() << "x" << c.screen.height();
}

// Every window on a common desktop screen, on a small laptop's and on the smallest screen still in use.
constexpr QSize kSmallScreen{1280, 800};
constexpr QSize kSmallestScreen{1024, 768};

std::vector<OnScreen> windowsOnScreens()
{
    std::vector<OnScreen> cases;
    for (const QSize screen : {zt::test::kTestScreen, kSmallScreen, kSmallestScreen})
        for (const std::string& name : zt::test::windowNames(kSamples))
            cases.push_back({name, screen});
    return cases;
}

class TextFit : public zt::test::HostMenuTest, public testing::WithParamInterface<OnScreen> {
protected:
    TextFit() : HostMenuTest(GetParam().screen) {}
};

TEST_P(TextFit, EveryTextShowsWhole)
{
    // The screen comes with the process's application: a case run after another in one process has
    // that one's screen.
    if (QApplication::primaryScreen()->size() != GetParam().screen)
        GTEST_SKIP() << "needs a process of its own for its screen";
    std::vector<zt::test::TextFitFault> faults;
    std::set<QWidget*> seen;
    // A fault seen in several states of a window is told once.
    std::set<std::string> told;
    // A control is within reach when a user reaches it in one of the states of its window.
    std::map<QString, zt::test::TextFitFault> outOfReach;
    QStringList reached;
    const auto read = [&](QWidget& top) {
        if (!seen.insert(&top).second)
            return;
        const auto check = [&] {
            std::vector<zt::test::TextFitFault> found = zt::test::textFitFaults(top, exempt);
            for (const zt::test::TextFitFault& fault : zt::test::screenFaults(top))
                found.push_back(fault);
            for (const zt::test::TextFitFault& fault : found)
                if (told.insert(zt::test::describe({fault})).second)
                    faults.push_back(fault);
            for (const zt::test::TextFitFault& fault : zt::test::unreachableControls(top, exempt, &reached))
                outOfReach.emplace(fault.widget, fault);
        };
        use(GetParam().window)(top, check);
        if (showWidestTexts(top))
            check();
    };

    // Modal windows are checked while they run.
    ASSERT_TRUE(openWindow(GetParam().window, read));

    read(*window);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !existedBefore(top) && !qobject_cast<QMenu*>(top))
            read(*top);
    for (const auto& [path, fault] : outOfReach)
        if (!reached.contains(path))
            faults.push_back(fault);
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
}

// The stream player is a program of its own, run from a replay package, that draws with the
// application font of the desktop: its dialog shows every text whole and every control within reach
// at that font and the size it opens with, whatever the package holds.
TEST(TextFitStreamPlayer, EveryTextShowsWhole)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    stream::StreamPlayerDlg dialog;
    dialog.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    std::vector<zt::test::TextFitFault> faults = zt::test::textFitFaults(dialog);
    for (const auto& more : {zt::test::unreachableControls(dialog), zt::test::screenFaults(dialog)})
        faults.insert(faults.end(), more.begin(), more.end());
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
}

INSTANTIATE_TEST_SUITE_P(HostMenu, TextFit, testing::ValuesIn(windowsOnScreens()),
                         [](const testing::TestParamInfo<OnScreen>& info) {
                             if (info.param.screen == zt::test::kTestScreen)
                                 return info.param.window;
                             return info.param.window + "_on" + std::to_string(info.param.screen.width()) + "x" +
                                    std::to_string(info.param.screen.height());
                         });

}  // namespace
