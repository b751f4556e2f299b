// Every window the host opens through the libraries' exports shows each of its texts whole, at the
// host's font, with the sample files.
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QScopedValueRollback>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include "host/export_table.h"
#include "tests/host/host_menu_fixture.h"
#include "tests/support/text_fit.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSamples = ZT_SAMPLE_DIR;


// One export called from the host's menu: the files its dialogs are answered with, and the number
// for the host's input box (OpenAnalyTool's tool).
struct Call {
    std::string exportName;
    QStringList answers;
    int number = -1;
};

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

Use use(const std::string& name)
{
    if (name == "ZTRegDBCtl" || name == "ZTRegDBCtlMLD" || name == "ZTRegDBCtlMLD1")
        return readEveryRegister;
    return readAsOpened;
}

// The windows a user opens, each through the calls that open it; every export of the host's menu
// is called once on its own (with no answers when the table has none).
std::map<std::string, std::vector<Call>> windowTable(const fs::path& samples)
{
    const auto sample = [&](const char* relative) { return QString::fromStdString((samples / relative).string()); };
    const QString functions = sample("functions/sim_functions.txt");
    const QString slider = sample("functions/sim_gain_slider.txt");
    const QString bars = sample("functions/bars/");
    const QString pictal = sample("pictal/");
    std::map<std::string, std::vector<Call>> table;
    for (const host::KnownExport& entry : host::knownExports())
        table[entry.name] = {{entry.name, {}}};
    for (const char* name : {"ZTRegFuncCtl", "ZTRegFuncCtl2", "ZTRegFuncCtl3", "ZTRegFuncCtl4", "ZTRegFuncCtl4a",
                             "ZTRegFuncCtl5", "ZTRegFuncCtl_N", "ZTRegFuncCtlEx", "ZTRegFunc3Ctl3", "ZTRegFunc3Ctl3a",
                             "ZTRegFunc3Ctl4", "ZTRegFunc3Ctl4a", "SetFileListName", "ChekRegTableType"})
        table[name] = {{name, {functions}}};
    for (const char* name : {"ZTRegFunc2Ctl3", "ZTRegFunc2Ctl4", "ZTRegFunc2Ctl4a"})
        table[name] = {{name, {slider}}};
    table["ZTRegFunc4Ctl_N"] = {{"ZTRegFunc4Ctl_N", {bars}}};
    table["ZT5230AntiShake"] = {{"ZT5230AntiShake", {pictal}}};
    table["ZT4120AWBCtl"] = {{"ZT4120AWBCtl", {sample("pictal/SimAWB.cfg")}}};
    table["ZT4120GamCtl"] = {{"ZT4120GamCtl", {sample("pictal/SimGamma.cfg")}}};
    table["ZT4120GamCtl2"] = {{"ZT4120GamCtl2", {sample("pictal/SimGamma.cfg"), pictal}}};
    table["ZT4120LENSCtl"] = {{"ZT4120LENSCtl", {sample("pictal/SimLens.cfg"), pictal}}};
    table["ZT4120MTXCtl"] = {{"ZT4120MTXCtl", {sample("pictal/SimCMat.cfg"), pictal}}};
    table["ZT4120RegChkCtl"] = {{"ZT4120RegChkCtl", {sample("pictal/SimRegCheck.txt")}}};
    table["ZT4120WndCtl2"] = {{"ZT4120WndCtl2", {sample("pictal/SimWindow.cfg")}}};
    for (const char* name : {"ZTDSTessel", "ZTDSTesselEx"})
        table[name] = {{name, {sample("scripts/sim_sensor.ztt")}}};
    table["OpenTabrin"] = {{"OpenTabrin", {sample("panels/sim_sensor_tuning.zts")}}};
    table["OpenTabrin_view"] = {{"OpenTabrin", {sample("panels/sim_sensor_view.zts")}}};
    // The analysis viewers open from a running viewer.
    const char* tools[] = {"WaveViewer", "VectorViewer", "HistogramViewer", "OpticalAnalysis", "LostBitCheck"};
    for (int tool = 0; tool < 5; ++tool)
        table[tools[tool]] = {{"ZTAllFormatView", {}}, {"OpenAnalyTool", {}, tool}};
    table["OpenAnalyTool"] = table["HistogramViewer"];
    return table;
}

// Texts that may legitimately run past their space, each with why.
bool exempt(const QWidget& widget)
{
    // The host's own notification log grows without bound; its lines scroll, and it is no
    // library's window.
    return widget.objectName() == "notifications";
}

// Faults that a window has by its own design, each with why.
bool byDesign(const std::string& name, const zt::test::TextFitFault& fault)
{
    // A file list panel the host takes without placing it keeps its template's size, narrower than
    // its 400-pixel "Name" column: the host sizes it, and until then its list scrolls across.
    return name == "NWFileList2" && fault.problem.startsWith("column past the view") &&
           fault.widget.startsWith("QMainWindow/1005/1001/");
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
                if (!byDesign(GetParam(), fault) && told.insert(zt::test::describe({fault})).second)
                    faults.push_back(fault);
        });
    };

    int number = -1;
    // Modal windows are checked while they run, then closed; the host's number box is answered.
    QTimer modal;
    bool handling = false;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (!active || handling)
            return;
        const QScopedValueRollback busy(handling, true);
        if (auto* input = qobject_cast<QInputDialog*>(active)) {
            input->setIntValue(number);
            input->accept();
            return;
        }
        QTest::qWait(200);
        read(*active);
        if (auto* dialog = qobject_cast<QDialog*>(active))
            dialog->reject();
        else
            active->close();
    });
    modal.start(50);

    const auto table = windowTable(samples);
    for (const Call& call : table.at(GetParam())) {
        for (const QString& answer : call.answers)
            files.answer(answer);
        number = call.number;
        ASSERT_TRUE(open(call.exportName)) << call.exportName;
        // Windows fill from timers and posted messages.
        QTest::qWait(400);
    }
    modal.stop();

    read(*window);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !existedBefore(top) && !qobject_cast<QMenu*>(top))
            read(*top);
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
}

std::vector<std::string> windowNames()
{
    std::vector<std::string> names;
    for (const auto& [name, calls] : windowTable(kSamples))
        names.push_back(name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(HostMenu, TextFit, testing::ValuesIn(windowNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
